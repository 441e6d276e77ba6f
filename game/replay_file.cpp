// SPDX-License-Identifier: MIT
#include "game/replay_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace replay {

namespace {

// Encodes a game's records into a compact byte stream and reads them back, refusing what does not
// fit the format. The file is a 20-byte header followed by a payload of the ending, the record
// count and the records. Writer and Reader handle the bytes; each write function has a read
// function that must take the same fields in the same order. Both sides carry a CodecState that
// changes identically with each record, so records can only be read from the first onwards.
// RecordWriter and RecordReader wrap this for one record at a time; decode and checkPlayable both
// run through readRecords.
constexpr char kMagic[8] = {'T', 'O', 'R', 'V', 'A', 'N', 'R', 'P'};
// Magic 8, version 2, two zero bytes, payload length 4 and check sum 4: finish writes them in this
// order and open reads them at offsets 8, 10, 12 and 16.
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kMaxHolder = 15;

// The common reflected CRC-32, a byte at a time through a table built on the first call. The
// register starts with all bits set and is inverted at the end, so empty input gives 0.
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
    // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02. A
    // full 32-bit value takes five bytes.
    void varint(std::uint32_t value) {
        while (value >= 0x80) {
            byte((value & 0x7F) | 0x80);
            value >>= 7;
        }
        byte(value);
    }
    void signedVarint(int value) {
        const auto v = static_cast<std::uint32_t>(value);
        // Folds the sign into the lowest bit so that small negative values stay short too: 0, -1,
        // 1, -2 become 0, 1, 2, 3. The reader undoes it: 5 gives 2 with all bits flipped, which is
        // -3.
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

// Reads forward over bytes it does not own. at_ never passes size_, and a false return leaves the
// out value untouched though bytes may already be consumed, so a caller gives up on the first
// failure.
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
            // The fifth byte holds bits 28 to 31 only; higher ones would be lost in the shift. If
            // it also says that more follow, the loop ends and the value is refused.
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
    std::size_t consumed() const { return at_; }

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
constexpr unsigned kLongStep = 15;   // the step follows as a varint, less 15

// A checkpoint is kept as its difference from the one before, which is small; the arithmetic
// wraps, so any value (a damaged file's too) goes and comes back without overflow.
int difference(int value, int before) {
    return static_cast<int>(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(before));
}

int sum(int before, int difference) {
    return static_cast<int>(static_cast<std::uint32_t>(before) + static_cast<std::uint32_t>(difference));
}

bool sameKey(const Record& a, const Record& b) {
    return a.mp1 == b.mp1 && a.mp2 == b.mp2 && a.keyDown == b.keyDown;
}

// Each kind of record: its tag and its fields, written and read as a pair.

void writeEnding(Writer& w, const Ending& e) {
    w.varint(e.ticks);
    w.signedVarint(e.score);
    w.signedVarint(e.level);
    w.byte((e.checkedHighScore ? 1 : 0) | (e.profileOpened ? 2 : 0));
    w.signedVarint(e.storedBest);
    // Cut to 15 bytes, the most readEnding accepts, so a longer holder does not make a file that
    // cannot be read.
    const std::size_t holder = std::min(e.storedHolder.size(), kMaxHolder);
    w.byte(static_cast<unsigned>(holder));
    for (std::size_t i = 0; i < holder; ++i) w.byte(static_cast<unsigned char>(e.storedHolder[i]));
}

bool readEnding(Reader& r, Ending* e) {
    unsigned flags = 0;
    unsigned holder = 0;
    if (!r.varint(&e->ticks) || !r.signedVarint(&e->score) || !r.signedVarint(&e->level) || !r.byte(&flags) ||
        (flags & ~3u) != 0 || !r.signedVarint(&e->storedBest) || !r.byte(&holder) || holder > kMaxHolder ||
        !r.bytes(holder, &e->storedHolder))
        return false;
    e->checkedHighScore = (flags & 1) != 0;
    e->profileOpened = (flags & 2) != 0;
    return true;
}

// The tag byte, with the ticks since the record before.
void writeStep(Writer& w, unsigned tag, std::uint32_t step) {
    // Steps below 15 share the tag's byte: tag 4 after 3 ticks is 0x34. Step 15 gives 0xF4 and a
    // varint 0, step 20 gives 0xF4 and a varint 5.
    w.byte(tag | (std::min<std::uint32_t>(step, kLongStep) << 4));
    if (step >= kLongStep) w.varint(step - kLongStep);
}

bool readStep(Reader& r, unsigned* tag, std::uint32_t* tick) {
    if (!r.byte(tag)) return false;
    std::uint32_t step = *tag >> 4;
    *tag &= 0x0F;
    if (step == kLongStep) {
        std::uint32_t more = 0;
        // This check and the next keep step and *tick from wrapping, so ticks read from a damaged
        // file still never go back.
        if (!r.varint(&more) || more > 0xFFFFFFFFu - kLongStep) return false;
        step += more;
    }
    if (step > 0xFFFFFFFFu - *tick) return false;
    *tick += step;
    return true;
}

// A key is the one before again, one of the table by its place, or new: then its fields follow
// and it joins the table while there is room.
unsigned keyTag(const Record& record, const CodecState& s, std::size_t* index) {
    // The repeat is tried first as it needs no byte beyond the step. *index means something only
    // with kTagKeyRef; a full table without a match leaves it at 256.
    if (s.haveLastKey && sameKey(s.lastKey, record)) return kTagSameKey;
    for (*index = 0; *index < s.keyTable.count; ++*index) {
        if (sameKey(s.keyTable.keys[*index], record)) return kTagKeyRef;
    }
    return record.keyDown ? kTagKeyDown : kTagKeyUp;
}

void noteKey(const Record& record, bool isNew, CodecState& s) {
    // At most 256 keys, so that a place fits writeKey's one byte; later new keys are written in
    // full each time. The writer and the reader both come through here with the same isNew, or a
    // place would name different keys on the two sides.
    if (isNew && s.keyTable.count < KeyTable::size) s.keyTable.keys[s.keyTable.count++] = record;
    s.lastKey = record;
    s.haveLastKey = true;
}

void writeKey(Writer& w, unsigned tag, std::size_t index, const Record& record, CodecState& s) {
    if (tag == kTagKeyRef) {
        w.byte(static_cast<unsigned>(index));
    } else if (tag != kTagSameKey) {
        w.varint(record.mp1 & 0xFFFF);
        w.byte((record.mp1 >> 16) & 0xFF);
        w.byte(record.mp1 >> 24);
        w.varint(record.mp2 & 0xFFFF);
        w.varint(record.mp2 >> 16);
    }
    noteKey(record, tag == kTagKeyUp || tag == kTagKeyDown, s);
}

bool readKey(Reader& r, unsigned tag, Record* record, CodecState& s) {
    // The copies below overwrite the whole record with an earlier key's, its tick included, so the
    // tick is put aside and restored.
    const std::uint32_t tick = record->tick;
    if (tag == kTagSameKey) {
        if (!s.haveLastKey) return false;
        *record = s.lastKey;
    } else if (tag == kTagKeyRef) {
        unsigned index = 0;
        if (!r.byte(&index) || index >= s.keyTable.count) return false;
        *record = s.keyTable.keys[index];
    } else {
        unsigned a = 0;
        unsigned b = 0;
        std::uint32_t v1 = 0;
        std::uint32_t v2 = 0;
        std::uint32_t v3 = 0;
        // Each varint could hold 32 bits, so the halves are checked before they are joined; a
        // larger v2 would spill into v3's bits.
        if (!r.varint(&v1) || v1 > 0xFFFF || !r.byte(&a) || !r.byte(&b) || !r.varint(&v2) || v2 > 0xFFFF ||
            !r.varint(&v3) || v3 > 0xFFFF)
            return false;
        record->kind = RecordKind::Key;
        record->mp1 = v1 | (a << 16) | (static_cast<std::uint32_t>(b) << 24);
        record->mp2 = v2 | (v3 << 16);
        record->keyDown = tag == kTagKeyDown;
    }
    record->tick = tick;
    noteKey(*record, tag == kTagKeyUp || tag == kTagKeyDown, s);
    return true;
}

// Button 1 down or its double click: the pointer's position.
void writeClick(Writer& w, const Record& record) {
    w.varint(record.mp1 & 0xFFFF);
    w.varint(record.mp1 >> 16);
}

bool readClick(Reader& r, unsigned tag, Record* record) {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    if (!r.varint(&x) || x > 0xFFFF || !r.varint(&y) || y > 0xFFFF) return false;
    record->kind = tag == kTagButton ? RecordKind::Button : RecordKind::DoubleClick;
    record->mp1 = x | (y << 16);
    return true;
}

void writeCommand(Writer& w, const Record& record) {
    w.varint(record.mp1);
}

bool readCommand(Reader& r, Record* record) {
    record->kind = RecordKind::Command;
    return r.varint(&record->mp1);
}

// The first checkpoint differs from a zero state, so it holds the values themselves. Later a score
// going from 1200 to 1250 is kept as 50, folded to 100, in one byte.
void writeCheckpoint(Writer& w, const GameState& state, CodecState& s) {
    const GameState& before = s.lastState;
    w.signedVarint(difference(state.level, before.level));
    w.signedVarint(difference(state.score, before.score));
    w.signedVarint(difference(state.ballX, before.ballX));
    w.signedVarint(difference(state.ballY, before.ballY));
    w.signedVarint(difference(state.paddleX, before.paddleX));
    w.signedVarint(difference(state.paddleY, before.paddleY));
    s.lastState = state;
}

bool readCheckpoint(Reader& r, Record* record, CodecState& s) {
    GameState d;
    if (!(r.signedVarint(&d.level) && r.signedVarint(&d.score) && r.signedVarint(&d.ballX) &&
          r.signedVarint(&d.ballY) && r.signedVarint(&d.paddleX) && r.signedVarint(&d.paddleY)))
        return false;
    const GameState& before = s.lastState;
    GameState& state = record->state;
    state.level = sum(before.level, d.level);
    state.score = sum(before.score, d.score);
    state.ballX = sum(before.ballX, d.ballX);
    state.ballY = sum(before.ballY, d.ballY);
    state.paddleX = sum(before.paddleX, d.paddleX);
    state.paddleY = sum(before.paddleY, d.paddleY);
    record->kind = RecordKind::Checkpoint;
    // Last, since before refers to this very object: the sums above need the old values.
    s.lastState = state;
    return true;
}

void writeRecord(Writer& w, const Record& record, CodecState& s) {
    // Ticks never go back; a record out of order is written at the tick reached.
    const std::uint32_t step = record.tick > s.tick ? record.tick - s.tick : 0;
    // Advanced by the step rather than set to the record's tick, so it equals what the reader will
    // reach: after tick 30, a record at 28 is written with step 0 and reads back at 30.
    s.tick += step;
    switch (record.kind) {
        case RecordKind::Key: {
            std::size_t index = 0;
            const unsigned tag = keyTag(record, s, &index);
            writeStep(w, tag, step);
            writeKey(w, tag, index, record, s);
            break;
        }
        case RecordKind::Button:
        case RecordKind::DoubleClick:
            writeStep(w, record.kind == RecordKind::Button ? kTagButton : kTagDoubleClick, step);
            writeClick(w, record);
            break;
        case RecordKind::Command:
            writeStep(w, kTagCommand, step);
            writeCommand(w, record);
            break;
        case RecordKind::Pause:
            writeStep(w, record.mp1 != 0 ? kTagPause : kTagResume, step);
            break;
        case RecordKind::Checkpoint:
            writeStep(w, kTagCheckpoint, step);
            writeCheckpoint(w, record.state, s);
            break;
    }
}

bool readRecord(Reader& r, Record* record, CodecState& s) {
    unsigned tag = 0;
    if (!readStep(r, &tag, &s.tick)) return false;
    *record = Record{};
    // The record was just reset, so fields its kind does not use are zero and not left from the
    // caller's previous record; the read functions fill in the rest.
    record->tick = s.tick;
    switch (tag) {
        case kTagKeyUp:
        case kTagKeyDown:
        case kTagSameKey:
        case kTagKeyRef:
            return readKey(r, tag, record, s);
        case kTagButton:
        case kTagDoubleClick:
            return readClick(r, tag, record);
        case kTagCommand:
            return readCommand(r, record);
        case kTagPause:
        case kTagResume:
            record->kind = RecordKind::Pause;
            record->mp1 = tag == kTagPause ? 1 : 0;
            return true;
        case kTagCheckpoint:
            return readCheckpoint(r, record, s);
        default:
            return false;
    }
}

}  // namespace

void RecordWriter::add(const Record& record) {
    Writer w;
    // The bytes so far are lent to the Writer and swapped back, so that adding a record appends to
    // them instead of copying the game again.
    w.out.swap(bytes_);
    writeRecord(w, record, state_);
    bytes_.swap(w.out);
    ++count_;
}

std::vector<unsigned char> RecordWriter::finish(const Ending& ending) const {
    Writer payload;
    writeEnding(payload, ending);
    // The count is known only now and stands before the records, so the payload is put together
    // here from the bytes add has gathered.
    payload.varint(count_);
    payload.out.insert(payload.out.end(), bytes_.begin(), bytes_.end());
    Writer w;
    for (char c : kMagic) w.byte(static_cast<unsigned char>(c));
    w.u16(formatVersion);
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(payload.out.size()));
    w.u32(crc32(payload.out.data(), payload.out.size()));
    w.out.insert(w.out.end(), payload.out.begin(), payload.out.end());
    return w.out;
}

std::vector<unsigned char> encode(const Recording& recording) {
    RecordWriter writer;
    for (const Record& record : recording.records) writer.add(record);
    return writer.finish(recording.ending);
}

ReadResult RecordReader::open(const std::vector<unsigned char>& bytes, int* version) {
    *this = RecordReader{};
    *version = 0;
    const std::size_t magicSeen = std::min(bytes.size(), sizeof kMagic);
    // Compares as many bytes as there are, so a file cut inside the magic passes here and is
    // reported as Truncated below; an empty one is NotARecording.
    if (magicSeen == 0 || std::memcmp(bytes.data(), kMagic, magicSeen) != 0) return ReadResult::NotARecording;
    if (bytes.size() > maxFileSize) return ReadResult::TooLarge;
    if (bytes.size() < kHeaderSize) return ReadResult::Truncated;
    *version = bytes[8] | (bytes[9] << 8);
    if (*version != formatVersion) return ReadResult::OtherVersion;
    const std::uint32_t length = get32(&bytes[12]);
    // In a 100-byte file 80 bytes follow the header: a length of 90 is Truncated, 70 is Damaged.
    // Bytes after the payload are not tolerated.
    if (bytes.size() - kHeaderSize < length) return ReadResult::Truncated;
    if (bytes.size() - kHeaderSize > length || bytes[10] != 0 || bytes[11] != 0) return ReadResult::Damaged;
    const unsigned char* payload = bytes.data() + kHeaderSize;
    if (crc32(payload, length) != get32(&bytes[16])) return ReadResult::Damaged;
    Reader reader(payload, length);
    std::uint32_t count = 0;
    // Every record takes at least one byte.
    if (!readEnding(reader, &ending_) || !reader.varint(&count) || count > reader.left()) {
        ending_ = Ending{};
        return ReadResult::Damaged;
    }
    data_ = payload;
    size_ = length;
    at_ = reader.consumed();
    left_ = count;
    return ReadResult::Ok;
}

bool RecordReader::next(Record* out) {
    if (left_ == 0) return false;
    Reader reader(data_ + at_, size_ - at_);
    if (!readRecord(reader, out, state_)) {
        // left_ at 0 also keeps a later call from reaching the subtraction above, which would wrap
        // with at_ past size_.
        left_ = 0;
        at_ = size_ + 1;  // never ends cleanly
        return false;
    }
    at_ += reader.consumed();
    --left_;
    return true;
}

bool RecordReader::endedCleanly() const {
    // Leftover bytes mean that the count and the records disagree. Ticks never go back, so
    // checking the last one covers them all.
    return left_ == 0 && at_ == size_ && state_.tick <= ending_.ticks;
}

namespace {

// Reads every record of a file into each, which may refuse one with its result.
template <typename Each>
ReadResult readRecords(const std::vector<unsigned char>& bytes, int* version, Ending* ending, Each each) {
    RecordReader reader;
    const ReadResult opened = reader.open(bytes, version);
    if (opened != ReadResult::Ok) return opened;
    Record record;
    // left() tells the end of the records from a malformed one, as next gives false for both. The
    // same record is reused, so each must copy what it keeps.
    while (reader.left() > 0) {
        if (!reader.next(&record)) return ReadResult::Damaged;
        const ReadResult taken = each(record);
        if (taken != ReadResult::Ok) return taken;
    }
    if (!reader.endedCleanly()) return ReadResult::Damaged;
    *ending = reader.ending();
    return ReadResult::Ok;
}

}  // namespace

ReadResult decode(const std::vector<unsigned char>& bytes, Recording* out, int* version) {
    *out = Recording{};
    // Filled apart from *out, so that a file refused halfway leaves *out empty.
    Recording recording;
    const ReadResult result = readRecords(bytes, version, &recording.ending, [&](const Record& record) {
        recording.records.push_back(record);
        return ReadResult::Ok;
    });
    if (result == ReadResult::Ok) *out = std::move(recording);
    return result;
}

ReadResult checkPlayable(const std::vector<unsigned char>& bytes, int* version) {
    std::uint32_t runTick = 0;
    std::uint32_t run = 0;
    // The tick of the next checkpoint the recorder writes.
    std::uint64_t checkpointDue = checkpointInterval;
    Ending ending;
    const ReadResult result = readRecords(bytes, version, &ending, [&](const Record& record) {
        // Counts neighbours with the same tick, which is enough because ticks never go back.
        // Checkpoints count too.
        run = record.tick == runTick ? run + 1 : 1;
        runTick = record.tick;
        if (run > maxRecordsInOneTick) return ReadResult::TooMuchInOneTick;
        if (record.kind == RecordKind::Checkpoint) {
            if (record.tick != checkpointDue) return ReadResult::Checkpoints;
            // In 64 bits, as a tick near the 32-bit limit would make this sum wrap.
            checkpointDue += checkpointInterval;
        } else if (record.tick > checkpointDue) {
            // Input at the due tick itself is fine: the recorder stamps it before that tick's
            // checkpoint. Input past it shows that the checkpoint was skipped.
            return ReadResult::Checkpoints;
        }
        return ReadResult::Ok;
    });
    if (result != ReadResult::Ok) return result;
    // Catches missing checkpoints after the last record. A game of 60 ticks needs those at 25 and
    // 50, leaving 75 due; one of exactly 50 needs only 25, as the recorder writes a checkpoint at
    // the start of the following tick.
    return checkpointDue < ending.ticks ? ReadResult::Checkpoints : ReadResult::Ok;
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
        case ReadResult::TooLarge:
            return file + " is larger than a recording can be (" + std::to_string(maxFileSize >> 20) +
                   " MiB).";
        case ReadResult::TooMuchInOneTick:
            return file + " asks for more than " + std::to_string(maxRecordsInOneTick) +
                   " inputs in one tick, more than any game gives: it is not played.";
        case ReadResult::Checkpoints:
            return file + " reads whole, but lacks the checkpoint every " +
                   std::to_string(checkpointInterval) +
                   " ticks that this TORVAN's recordings hold, so it cannot be checked: it is not played.";
    }
    return {};
}

}  // namespace replay
