// SPDX-License-Identifier: MIT
// The recording file: what goes in comes out, and every kind of bad file is refused by its name.
#include "game/replay_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/win.h"

namespace {

using namespace replay;

// Checks the binary recording format by encoding records built in memory, decoding them again, and
// comparing with stored files. The small builders feed sample(), which serves the round trip, the
// comparison with a stored file and the damaged copies. Fields a builder does not set keep their
// defaults, so whole recordings can be compared with ==. Changing sample() therefore also affects
// every-record.tvr and the byte offset worked out in the last test.
Record key(std::uint32_t tick, USHORT flags, BYTE scan, USHORT character, USHORT virtualKey, bool down) {
    Record r;
    r.tick = tick;
    r.kind = RecordKind::Key;
    r.mp1 = LONGFROMMP(MPFROMSH2CH(flags, 1, scan));
    r.mp2 = LONGFROMMP(MPFROM2SHORT(character, virtualKey));
    r.keyDown = down;
    return r;
}

// mp1 is the whole content here. For Button and DoubleClick it packs two shorts, the first in the
// low half: 419 and 415 give 415 * 65536 + 419 = 27197859.
Record other(std::uint32_t tick, RecordKind kind, std::uint32_t mp1) {
    Record r;
    r.tick = tick;
    r.kind = kind;
    r.mp1 = mp1;
    return r;
}

Record checkpoint(std::uint32_t tick, GameState state) {
    Record r;
    r.tick = tick;
    r.kind = RecordKind::Checkpoint;
    r.state = state;
    return r;
}

// Ticks never go down from one record to the next, and the ending lies after the last one. The
// final gap, 69975 - 41 = 69934 ticks, does not fit in 16 bits, and the checkpoints hold both the
// largest and the smallest 32-bit int.
Recording sample() {
    Recording rec;
    rec.ending = {70000, 1234, 3, true, true, 450, "ABCDEFGHIJKLMNO"};
    rec.records = {
        key(0, KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP | KC_PREVDOWN, 0x84, 0x0D, VK_NEWLINE, false),
        key(3, KC_VIRTUALKEY | KC_SCANCODE, 0x92, 0, VK_LEFT, true),
        key(4, KC_VIRTUALKEY | KC_SCANCODE, 0x92, 0, VK_LEFT, true),  // a repeat: one byte
        key(4, KC_VIRTUALKEY | KC_SCANCODE, 0x92, 0, VK_LEFT, false),
        key(20, KC_CHAR | KC_SCANCODE | KC_SHIFT, 0x53, 'S', 0, true),
        key(21, KC_VIRTUALKEY | KC_SCANCODE, 0x92, 0, VK_LEFT, true),  // met before: two bytes
        other(25, RecordKind::Button, LONGFROMMP(MPFROM2SHORT(419, 415))),
        checkpoint(25, {2, 77, 32768, 1 << 17, -5, 0x7FFFFFFF}),
        other(26, RecordKind::DoubleClick, LONGFROMMP(MPFROM2SHORT(0, 65535))),
        other(40, RecordKind::Command, 1),
        other(40, RecordKind::Pause, 1),
        other(41, RecordKind::Pause, 0),
        // A long gap between records.
        checkpoint(69975, {4, 1234, 0, 0, -2147483647 - 1, 7}),
    };
    return rec;
}

TEST(ReplayFile, EveryKindOfRecordComesBackAsItWent) {
    const Recording rec = sample();
    const std::vector<unsigned char> bytes = encode(rec);
    Recording back;
    int version = 0;
    ASSERT_EQ(decode(bytes, &back, &version), ReadResult::Ok);
    EXPECT_EQ(version, formatVersion);
    EXPECT_EQ(back, rec);
}

TEST(ReplayFile, AHeldKeyCostsOneByteATick) {
    Recording rec;
    rec.ending.ticks = 1000;
    rec.records.push_back(key(0, KC_VIRTUALKEY | KC_SCANCODE, 0x92, 0, VK_LEFT, true));
    // The size with one key record is the base, so header, ending and the first full record drop
    // out of the comparison. The sum is exact only while the record count, going from 1 to 101,
    // takes the same room.
    const std::size_t one = encode(rec).size();
    for (std::uint32_t t = 1; t <= 100; ++t)
        rec.records.push_back(key(t, KC_VIRTUALKEY | KC_SCANCODE, 0x92, 0, VK_LEFT, true));
    EXPECT_EQ(encode(rec).size(), one + 100);
}

// A file that cannot be opened gives an empty vector, not an error, so callers must notice that
// themselves.
std::vector<unsigned char> fixture(const char* name) {
    std::ifstream in(std::string(TORVAN_SOURCE_DIR "/tests/fixtures/replays/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files written before the codec was split per kind of record read and write back byte for byte:
// every kind of record, and a real game given up on level 1.
TEST(ReplayFile, RecordingsOfEarlierBuildsReadAndWriteBackTheSame) {
    const std::vector<unsigned char> everyRecord = fixture("every-record.tvr");
    ASSERT_FALSE(everyRecord.empty());
    EXPECT_EQ(encode(sample()), everyRecord);
    Recording back;
    int version = 0;
    ASSERT_EQ(decode(everyRecord, &back, &version), ReadResult::Ok);
    EXPECT_EQ(back, sample());

    const std::vector<unsigned char> game = fixture("given-up.tvr");
    // back still holds the sample; decode has to replace it whole, or the encoding below would
    // differ from the file. A missing fixture fails here, since empty input is NotARecording.
    ASSERT_EQ(decode(game, &back, &version), ReadResult::Ok);
    EXPECT_GT(back.records.size(), 100u);
    EXPECT_EQ(encode(back), game);
    EXPECT_EQ(checkPlayable(game, &version), ReadResult::Ok);
}

// What the reader hands out one at a time is what decode gives whole.
TEST(ReplayFile, TheRecordReaderGivesTheRecordsOneByOne) {
    const std::vector<unsigned char> game = fixture("given-up.tvr");
    Recording whole;
    int version = 0;
    ASSERT_EQ(decode(game, &whole, &version), ReadResult::Ok);
    RecordReader reader;
    ASSERT_EQ(reader.open(game, &version), ReadResult::Ok);
    // The ending and the number of records are known from open, before the first next.
    EXPECT_EQ(reader.ending(), whole.ending);
    EXPECT_EQ(reader.left(), whole.records.size());
    Record record;
    for (const Record& expected : whole.records) {
        ASSERT_TRUE(reader.next(&record));
        ASSERT_EQ(record, expected);
    }
    // After the last record next returns false, and endedCleanly then confirms that the data ended
    // where it should.
    EXPECT_FALSE(reader.next(&record));
    EXPECT_TRUE(reader.endedCleanly());
}

// One row of the table: name labels a failed check, and says is the text the message must contain.
struct Refusal {
    const char* name;
    std::vector<unsigned char> bytes;
    ReadResult result;
    const char* says;
};

TEST(ReplayFile, BadFilesAreRefusedWithTheirReason) {
    const std::vector<unsigned char> good = encode(sample());
    std::vector<unsigned char> flipped = good;
    // The record count alone sits at index 45, so the middle of the file is past the 20-byte
    // header, in the part the check sum covers.
    flipped[good.size() / 2] ^= 0x10;
    std::vector<unsigned char> otherVersion = good;
    // Byte 8 holds the version. The check sum starts at byte 20, so this change is reported as
    // another version, not as damage.
    otherVersion[8] = 2;
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    // These 14 bytes are shorter than the header, yet the answer is NotARecording because they do
    // not start like the magic; six matching bytes count as cut short.
    const std::vector<unsigned char> bitmap = {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    const std::vector<unsigned char> text(good.begin(), good.begin() + 6);  // "TORVAN": cut in the magic
    const Refusal cases[] = {
        {"empty", {}, ReadResult::NotARecording, "is not a TORVAN recording"},
        {"a bitmap", bitmap, ReadResult::NotARecording, "is not a TORVAN recording"},
        {"cut in the magic", text, ReadResult::Truncated, "is cut short"},
        {"cut in the header", {good.begin(), good.begin() + 15}, ReadResult::Truncated, "is cut short"},
        {"cut in the records", {good.begin(), good.end() - 3}, ReadResult::Truncated, "is cut short"},
        {"a flipped bit", flipped, ReadResult::Damaged, "is damaged"},
        {"bytes after the records", longer, ReadResult::Damaged, "is damaged"},
        {"version 2", otherVersion, ReadResult::OtherVersion,
         "format version 2; this TORVAN plays version 1"},
    };
    for (const Refusal& c : cases) {
        Recording out;
        // A leftover score shows whether a refused decode really resets out to an empty recording.
        out.ending.score = 99;
        int version = 0;
        const ReadResult result = decode(c.bytes, &out, &version);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(out, Recording{}) << c.name;
        const std::string message = describe(result, "x.tvr", version);
        EXPECT_NE(message.find("x.tvr"), std::string::npos) << c.name;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
}

// The check sum has to be right again after the change; otherwise it alone would give Damaged and
// the record parsing would not be reached.
TEST(ReplayFile, APayloadThatPassesItsCheckButMakesNoSenseIsDamaged) {
    // A well-formed header around records that claim more than the payload holds.
    Recording rec = sample();
    std::vector<unsigned char> bytes = encode(rec);
    // The record count is the byte after the holder: make it huge, then fix the check sum.
    const std::size_t countAt = 20 + 3 + 2 + 1 + 1 + 2 + 1 + rec.ending.storedHolder.size();
    // With the 15-character holder the index is 30 + 15 = 45. The other sizes fit the ending in
    // sample(), and this stops the test if they shift. The count goes from 13 to 127.
    ASSERT_EQ(bytes[countAt], rec.records.size());
    bytes[countAt] = 0x7F;
    // Re-encode a copy's check sum by hand: the same CRC-32 as the writer.
    std::uint32_t c = 0xFFFFFFFFu;
    // Only the payload is summed; the sum itself lies before it, in bytes 16 to 19.
    for (std::size_t i = 20; i < bytes.size(); ++i) {
        c ^= bytes[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xFFFFFFFFu;
    // Lowest byte first: 0x12345678 would be stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) bytes[16 + i] = (c >> (8 * i)) & 0xFF;
    Recording out;
    int version = 0;
    EXPECT_EQ(decode(bytes, &out, &version), ReadResult::Damaged);
}

}  // namespace
