// SPDX-License-Identifier: MIT
#include "game/replay_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace replay {

namespace {

constexpr char kMagic[8] = {'T', 'O', 'R', 'V', 'A', 'N', 'R', 'P'};
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kMaxHolder = 15;

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
public:
    void byte(unsigned value) { out.push_back(static_cast<unsigned char>(value)); }
    void varint(std::uint32_t value) {
        while (value >= 0x80) {
            byte((value & 0x7F) | 0x80);
            value >>= 7;
        }
        byte(value);
    }
    void signedVarint(int value) {
        const auto v = static_cast<std::uint32_t>(value);
        varint((v << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0));
    }
    void u16(unsigned value) {
        byte(value & 0xFF);
        byte((value >> 8) & 0xFF);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    std::vector<unsigned char> out;
};

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    bool byte(unsigned* value) {
        if (at_ >= size_) return false;
        *value = data_[at_++];
        return true;
    }
    bool varint(std::uint32_t* value) {
        std::uint32_t result = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            unsigned b = 0;
            if (!byte(&b)) return false;
            if (shift == 28 && (b & 0x70) != 0) return false;
            result |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                *value = result;
                return true;
            }
        }
        return false;
    }
    bool number(int* value) {
        std::uint32_t v = 0;
        if (!varint(&v) || v > 0x7FFFFFFFu) return false;
        *value = static_cast<int>(v);
        return true;
    }
    bool signedVarint(int* value) {
        std::uint32_t v = 0;
        if (!varint(&v)) return false;
        *value = static_cast<int>((v >> 1) ^ (0u - (v & 1)));
        return true;
    }
    bool bytes(std::size_t count, std::string* out) {
        if (size_ - at_ < count) return false;
        out->assign(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return true;
    }
    bool atEnd() const { return at_ == size_; }
    std::size_t left() const { return size_ - at_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::uint32_t get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Tags of the payload's records: the kind in the low nibble, the tick step in the high one.
constexpr unsigned kTagKeyUp = 1;
constexpr unsigned kTagKeyDown = 2;
constexpr unsigned kTagSameKey = 3;  // the previous key record again
constexpr unsigned kTagButton = 4;
constexpr unsigned kTagDoubleClick = 5;
constexpr unsigned kTagCommand = 6;
constexpr unsigned kTagPause = 7;
constexpr unsigned kTagResume = 8;
constexpr unsigned kTagCheckpoint = 9;
constexpr unsigned kTagKeyRef = 10;  // a key record met before, by its place in the table of them
constexpr std::size_t kKeyTableSize = 256;
constexpr unsigned kLongStep = 15;  // the step follows as a varint, less 15

// A checkpoint is kept as its difference from the one before, which is small; the arithmetic
// wraps, so any value (a damaged file's too) goes and comes back without overflow.
int difference(int value, int before) {
    return static_cast<int>(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(before));
}

int sum(int before, int difference) {
    return static_cast<int>(static_cast<std::uint32_t>(before) + static_cast<std::uint32_t>(difference));
}

void writeState(Writer& w, const GameState& s, const GameState& before) {
    w.signedVarint(difference(s.level, before.level));
    w.signedVarint(difference(s.score, before.score));
    w.signedVarint(difference(s.ballX, before.ballX));
    w.signedVarint(difference(s.ballY, before.ballY));
    w.signedVarint(difference(s.paddleX, before.paddleX));
    w.signedVarint(difference(s.paddleY, before.paddleY));
}

bool readState(Reader& r, GameState* s, const GameState& before) {
    GameState d;
    if (!(r.signedVarint(&d.level) && r.signedVarint(&d.score) && r.signedVarint(&d.ballX) &&
          r.signedVarint(&d.ballY) && r.signedVarint(&d.paddleX) && r.signedVarint(&d.paddleY)))
        return false;
    s->level = sum(before.level, d.level);
    s->score = sum(before.score, d.score);
    s->ballX = sum(before.ballX, d.ballX);
    s->ballY = sum(before.ballY, d.ballY);
    s->paddleX = sum(before.paddleX, d.paddleX);
    s->paddleY = sum(before.paddleY, d.paddleY);
    return true;
}

bool sameKey(const Record& a, const Record& b) {
    return a.mp1 == b.mp1 && a.mp2 == b.mp2 && a.keyDown == b.keyDown;
}

std::vector<unsigned char> encodePayload(const Recording& recording) {
    Writer w;
    const Ending& e = recording.ending;
    w.varint(e.ticks);
    w.signedVarint(e.score);
    w.signedVarint(e.level);
    w.byte((e.checkedHighScore ? 1 : 0) | (e.profileOpened ? 2 : 0));
    w.signedVarint(e.storedBest);
    const std::size_t holder = std::min(e.storedHolder.size(), kMaxHolder);
    w.byte(static_cast<unsigned>(holder));
    for (std::size_t i = 0; i < holder; ++i) w.byte(static_cast<unsigned char>(e.storedHolder[i]));
    w.varint(static_cast<std::uint32_t>(recording.records.size()));

    std::uint32_t tick = 0;
    const Record* lastKey = nullptr;
    std::vector<const Record*> keyTable;
    GameState lastState;
    for (const Record& record : recording.records) {
        unsigned tag = 0;
        std::size_t keyIndex = 0;
        switch (record.kind) {
            case RecordKind::Key:
                if (lastKey != nullptr && sameKey(*lastKey, record)) {
                    tag = kTagSameKey;
                    break;
                }
                while (keyIndex < keyTable.size() && !sameKey(*keyTable[keyIndex], record)) ++keyIndex;
                if (keyIndex < keyTable.size()) {
                    tag = kTagKeyRef;
                    break;
                }
                tag = record.keyDown ? kTagKeyDown : kTagKeyUp;
                if (keyTable.size() < kKeyTableSize) keyTable.push_back(&record);
                break;
            case RecordKind::Button:
                tag = kTagButton;
                break;
            case RecordKind::DoubleClick:
                tag = kTagDoubleClick;
                break;
            case RecordKind::Command:
                tag = kTagCommand;
                break;
            case RecordKind::Pause:
                tag = record.mp1 != 0 ? kTagPause : kTagResume;
                break;
            case RecordKind::Checkpoint:
                tag = kTagCheckpoint;
                break;
        }
        // Ticks never go back; a record out of order is written at the tick reached.
        const std::uint32_t step = record.tick > tick ? record.tick - tick : 0;
        tick += step;
        w.byte(tag | (std::min<std::uint32_t>(step, kLongStep) << 4));
        if (step >= kLongStep) w.varint(step - kLongStep);
        switch (tag) {
            case kTagKeyUp:
            case kTagKeyDown:
                w.varint(record.mp1 & 0xFFFF);
                w.byte((record.mp1 >> 16) & 0xFF);
                w.byte(record.mp1 >> 24);
                w.varint(record.mp2 & 0xFFFF);
                w.varint(record.mp2 >> 16);
                break;
            case kTagButton:
            case kTagDoubleClick:
                w.varint(record.mp1 & 0xFFFF);
                w.varint(record.mp1 >> 16);
                break;
            case kTagKeyRef:
                w.byte(static_cast<unsigned>(keyIndex));
                break;
            case kTagCommand:
                w.varint(record.mp1);
                break;
            case kTagCheckpoint:
                writeState(w, record.state, lastState);
                lastState = record.state;
                break;
            default:
                break;
        }
        if (record.kind == RecordKind::Key) lastKey = &record;
    }
    return w.out;
}

bool decodePayload(Reader& r, Recording* out) {
    Ending& e = out->ending;
    unsigned flags = 0;
    unsigned holder = 0;
    if (!r.varint(&e.ticks) || !r.signedVarint(&e.score) || !r.signedVarint(&e.level) || !r.byte(&flags) ||
        (flags & ~3u) != 0 || !r.signedVarint(&e.storedBest) || !r.byte(&holder) || holder > kMaxHolder ||
        !r.bytes(holder, &e.storedHolder))
        return false;
    e.checkedHighScore = (flags & 1) != 0;
    e.profileOpened = (flags & 2) != 0;
    std::uint32_t count = 0;
    // Every record takes at least one byte.
    if (!r.varint(&count) || count > r.left()) return false;
    out->records.reserve(count);
    std::uint32_t tick = 0;
    int lastKey = -1;
    std::vector<std::size_t> keyTable;
    GameState lastState;
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned tag = 0;
        if (!r.byte(&tag)) return false;
        std::uint32_t step = tag >> 4;
        tag &= 0x0F;
        if (step == kLongStep) {
            std::uint32_t more = 0;
            if (!r.varint(&more) || more > 0xFFFFFFFFu - kLongStep) return false;
            step += more;
        }
        if (step > 0xFFFFFFFFu - tick) return false;
        tick += step;
        Record record;
        record.tick = tick;
        unsigned a = 0;
        unsigned b = 0;
        std::uint32_t v1 = 0;
        std::uint32_t v2 = 0;
        std::uint32_t v3 = 0;
        switch (tag) {
            case kTagKeyUp:
            case kTagKeyDown:
                if (!r.varint(&v1) || v1 > 0xFFFF || !r.byte(&a) || !r.byte(&b) || !r.varint(&v2) ||
                    v2 > 0xFFFF || !r.varint(&v3) || v3 > 0xFFFF)
                    return false;
                record.kind = RecordKind::Key;
                record.mp1 = v1 | (a << 16) | (static_cast<std::uint32_t>(b) << 24);
                record.mp2 = v2 | (v3 << 16);
                record.keyDown = tag == kTagKeyDown;
                if (keyTable.size() < kKeyTableSize) keyTable.push_back(out->records.size());
                break;
            case kTagKeyRef:
                if (!r.byte(&a) || a >= keyTable.size()) return false;
                record = out->records[keyTable[a]];
                record.tick = tick;
                break;
            case kTagSameKey:
                if (lastKey < 0) return false;
                record = out->records[lastKey];
                record.tick = tick;
                break;
            case kTagButton:
            case kTagDoubleClick:
                if (!r.varint(&v1) || v1 > 0xFFFF || !r.varint(&v2) || v2 > 0xFFFF) return false;
                record.kind = tag == kTagButton ? RecordKind::Button : RecordKind::DoubleClick;
                record.mp1 = v1 | (v2 << 16);
                break;
            case kTagCommand:
                if (!r.varint(&record.mp1)) return false;
                record.kind = RecordKind::Command;
                break;
            case kTagPause:
            case kTagResume:
                record.kind = RecordKind::Pause;
                record.mp1 = tag == kTagPause ? 1 : 0;
                break;
            case kTagCheckpoint:
                if (!readState(r, &record.state, lastState)) return false;
                lastState = record.state;
                record.kind = RecordKind::Checkpoint;
                break;
            default:
                return false;
        }
        if (record.kind == RecordKind::Key) lastKey = static_cast<int>(out->records.size());
        out->records.push_back(record);
    }
    return r.atEnd() && tick <= e.ticks;
}

}  // namespace

std::vector<unsigned char> encode(const Recording& recording) {
    const std::vector<unsigned char> payload = encodePayload(recording);
    Writer w;
    for (char c : kMagic) w.byte(static_cast<unsigned char>(c));
    w.u16(formatVersion);
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(payload.size()));
    w.u32(crc32(payload.data(), payload.size()));
    w.out.insert(w.out.end(), payload.begin(), payload.end());
    return w.out;
}

ReadResult decode(const std::vector<unsigned char>& bytes, Recording* out, int* version) {
    *out = Recording{};
    *version = 0;
    const std::size_t magicSeen = std::min(bytes.size(), sizeof kMagic);
    if (magicSeen == 0 || std::memcmp(bytes.data(), kMagic, magicSeen) != 0) return ReadResult::NotARecording;
    if (bytes.size() < kHeaderSize) return ReadResult::Truncated;
    *version = bytes[8] | (bytes[9] << 8);
    if (*version != formatVersion) return ReadResult::OtherVersion;
    const std::uint32_t length = get32(&bytes[12]);
    if (bytes.size() - kHeaderSize < length) return ReadResult::Truncated;
    if (bytes.size() - kHeaderSize > length || bytes[10] != 0 || bytes[11] != 0) return ReadResult::Damaged;
    const unsigned char* payload = bytes.data() + kHeaderSize;
    if (crc32(payload, length) != get32(&bytes[16])) return ReadResult::Damaged;
    Reader reader(payload, length);
    if (!decodePayload(reader, out)) {
        *out = Recording{};
        return ReadResult::Damaged;
    }
    return ReadResult::Ok;
}

std::string describe(ReadResult result, const std::string& file, int version) {
    switch (result) {
        case ReadResult::Ok:
            return {};
        case ReadResult::NotARecording:
            return file + " is not a TORVAN recording.";
        case ReadResult::OtherVersion:
            return file + " is a recording of format version " + std::to_string(version) +
                   "; this TORVAN plays version " + std::to_string(formatVersion) + " only.";
        case ReadResult::Truncated:
            return file + " is cut short: the recording is incomplete.";
        case ReadResult::Damaged:
            return file + " is damaged: its contents fail their check.";
    }
    return {};
}

}  // namespace replay
