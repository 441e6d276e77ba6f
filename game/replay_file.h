// SPDX-License-Identifier: MIT
// A recorded game as the input that reached the game window, tick by tick, with checkpoints of
// the game's state; and its file format (.tvr), described in the README.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace replay {

inline constexpr int formatVersion = 1;
// A checkpoint after every this many ticks.
inline constexpr int checkpointInterval = 25;
// Files beyond this are not read at all: a five-level game takes about 23 KB.
inline constexpr std::size_t maxFileSize = 1u << 20;
// A replay refuses a file with more records in one tick than this: a player's hands give a
// handful in 40 ms, and each record is work for the game.
inline constexpr std::uint32_t maxRecordsInOneTick = 256;

// What a checkpoint compares.
struct GameState {
    int level = 0;
    int score = 0;
    int ballX = 0;
    int ballY = 0;
    int paddleX = 0;
    int paddleY = 0;
    bool operator==(const GameState&) const = default;
};

enum class RecordKind : std::uint8_t {
    Key = 1,          // WM_CHAR: mp1, mp2, keyDown
    Button = 2,       // WM_BUTTON1DOWN: mp1
    DoubleClick = 3,  // WM_BUTTON1DBLCLK: mp1
    Command = 4,      // WM_COMMAND: mp1
    Pause = 5,        // a pause that no message gave (focus): mp1 1 paused, 0 resumed
    Checkpoint = 6,   // state
};

struct Record {
    std::uint32_t tick = 0;  // timer ticks the game had handled when it arrived
    RecordKind kind = RecordKind::Key;
    std::uint32_t mp1 = 0;
    std::uint32_t mp2 = 0;
    // Key: whether the key was physically down when the game handled the message.
    bool keyDown = false;
    GameState state;
    bool operator==(const Record&) const = default;
};

// How the game ended, and the stored high score it was measured against then.
struct Ending {
    std::uint32_t ticks = 0;
    int score = 0;
    int level = 0;
    bool checkedHighScore = false;
    bool profileOpened = false;
    int storedBest = 0;
    std::string storedHolder;  // at most 15 bytes
    bool operator==(const Ending&) const = default;
};

struct Recording {
    Ending ending;
    std::vector<Record> records;
    bool operator==(const Recording&) const = default;
};

// Checkpoints: its check sum holds, but a checkpoint is missing or out of its place (one every 25
// ticks), so the game could not be checked.
enum class ReadResult {
    Ok,
    NotARecording,
    OtherVersion,
    Truncated,
    Damaged,
    TooLarge,
    TooMuchInOneTick,
    Checkpoints
};

// The key records met so far, which later ones may name by their place.
struct KeyTable {
    static constexpr std::size_t size = 256;
    Record keys[size];
    std::size_t count = 0;
};

// What the records before the current one left for it: each kind is kept relative to these.
struct CodecState {
    std::uint32_t tick = 0;
    bool haveLastKey = false;
    Record lastKey;
    KeyTable keyTable;
    GameState lastState;
};

// Reads a file's records one at a time, so that a replay holds only the file's bytes.
class RecordReader {
public:
    // Checks the header, the check sum and the ending. The bytes stay the caller's and must
    // outlive the reader and stay where they are.
    ReadResult open(const std::vector<unsigned char>& bytes, int* version);
    const Ending& ending() const { return ending_; }
    // Records not read yet.
    std::uint32_t left() const { return left_; }
    // The next record; false when none is left or it is malformed (the file is damaged).
    bool next(Record* out);
    // Once every record is read: whether the payload ended with them, within the ending's ticks.
    bool endedCleanly() const;

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;
    std::uint32_t left_ = 0;
    Ending ending_;
    CodecState state_;
};

// Encodes records as they come, so that a recorder holds a game as the file's few bytes a record
// rather than the records themselves.
class RecordWriter {
public:
    void add(const Record& record);
    std::uint32_t count() const { return count_; }
    // The bytes of the records so far.
    std::size_t size() const { return bytes_.size(); }
    // The file of the records so far, ending so.
    std::vector<unsigned char> finish(const Ending& ending) const;

private:
    std::vector<unsigned char> bytes_;
    std::uint32_t count_ = 0;
    CodecState state_;
};

std::vector<unsigned char> encode(const Recording& recording);
// Decodes a whole file; *version gets the file's format version when it has a header.
ReadResult decode(const std::vector<unsigned char>& bytes, Recording* out, int* version);
// Whether a replay can play the file: it decodes, at most maxRecordsInOneTick records fall in
// one tick, and its checkpoints are the recorder's, one at every checkpointInterval-th tick
// before the end. That bounds the ticks a file can ask for by its size.
ReadResult checkPlayable(const std::vector<unsigned char>& bytes, int* version);
// The user's message for a refused file.
std::string describe(ReadResult result, const std::string& file, int version);

}  // namespace replay
