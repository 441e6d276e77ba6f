// SPDX-License-Identifier: MIT
#include "game/recorder.h"

#include <ctime>

#include "game/hall.h"
#include "platform/datafile.h"
#include "platform/trace.h"
#include "platform/win.h"

// Turns the input of one running game into replay records, each stamped with the number of ticks
// handled so far, and files the result when the game ends. gameStarted resets the state; message,
// notePause and tick then feed append and add, which encode straight into current_. gameEnded
// moves the encoded bytes to finished_, writes them to lastPath and offers them to the hall; only
// then do nameEntered and highScoreStored have anything to work on. While recording_ is false the
// feeding calls do nothing.
void Recorder::gameStarted() {
    finished_.clear();
    hallFile_.clear();
    hallError_.clear();
    current_ = replay::RecordWriter{};
    tooLong_ = false;
    ticks_ = 0;
    recording_ = enabled;
}

void Recorder::append(replay::RecordKind kind, std::uint32_t mp1, std::uint32_t mp2, bool keyDown) {
    replay::Record record;
    record.tick = ticks_;
    record.kind = kind;
    record.mp1 = mp1;
    record.mp2 = mp2;
    record.keyDown = keyDown;
    add(record);
}

void Recorder::add(const replay::Record& record) {
    if (tooLong_) return;
    // A file past this size is one no replay reads; the game goes on unrecorded from here.
    if (current_.size() + 64 > replay::maxFileSize) {
        // The partial bytes go and later records are dropped, but recording_ stays true, so ticks_
        // still counts and gameEnded can report the overflow.
        tooLong_ = true;
        current_ = replay::RecordWriter{};
        trace("replay: the game outgrew a recording; the rest of it is not recorded\n");
        return;
    }
    current_.add(record);
}

void Recorder::message(ULONG msg, MPARAM mp1, MPARAM mp2, bool keyDown) {
    if (!recording_) return;
    switch (msg) {
        case WM_CHAR:
            append(replay::RecordKind::Key, LONGFROMMP(mp1), LONGFROMMP(mp2), keyDown);
            break;
        case WM_BUTTON1DOWN:
            append(replay::RecordKind::Button, LONGFROMMP(mp1), 0, false);
            break;
        case WM_BUTTON1DBLCLK:
            append(replay::RecordKind::DoubleClick, LONGFROMMP(mp1), 0, false);
            break;
        case WM_COMMAND:
            append(replay::RecordKind::Command, SHORT1FROMMP(mp1), 0, false);
            break;
        default:
            break;
    }
}

void Recorder::tick(const replay::GameState& state) {
    if (!recording_) return;
    // ticks_ has not been raised yet, so state is the game after exactly ticks_ ticks: the first
    // checkpoint comes on the 26th call, stamped 25. Tick 0 gets none.
    if (ticks_ > 0 && ticks_ % replay::checkpointInterval == 0) {
        replay::Record record;
        record.tick = ticks_;
        record.kind = replay::RecordKind::Checkpoint;
        record.state = state;
        add(record);
    }
    ++ticks_;
}

void Recorder::notePause(bool paused) {
    if (recording_) append(replay::RecordKind::Pause, paused ? 1 : 0, 0, false);
}

void Recorder::gameEnded(const replay::Ending& ending) {
    if (!recording_) return;
    // Cleared first, so a second call for the same ending neither writes nor enters the hall
    // again.
    recording_ = false;
    if (tooLong_) {
        current_ = replay::RecordWriter{};
        writeError_ = "the game was longer than a recording can hold (" +
                      std::to_string(replay::maxFileSize / 1024) + " KiB)";
        trace(("replay: " + writeError_ + "\n").c_str());
        return;
    }
    replay::Ending ended = ending;
    // The recorder's own count replaces the caller's, since the records are stamped with it and a
    // reader refuses a record later than the ending.
    ended.ticks = ticks_;
    finished_ = current_.finish(ended);
    current_ = replay::RecordWriter{};
    write(lastPath(), finished_);
    enterHall(ending);
}

void Recorder::enterHall(const replay::Ending& ending) {
    hallFile_.clear();
    hallError_.clear();
    const std::string where = hallFolder.empty() ? hall::defaultFolder() : hallFolder;
    if (!hall::enter(where, ending.score, ending.level, std::time(nullptr), hall::accountName(), finished_,
                     &hallFile_, &hallError_)) {
        trace(("hall: the game is not kept: " + hallError_ + "\n").c_str());
    }
}

void Recorder::nameEntered(const std::string& name) {
    if (hallFile_.empty() || name.empty()) return;
    std::string error;
    const std::string where = hallFolder.empty() ? hall::defaultFolder() : hallFolder;
    if (!hall::rename(where, hallFile_, name, &error))
        trace(("hall: the name is not kept: " + error + "\n").c_str());
}

void Recorder::highScoreStored() {
    if (finished_.empty()) return;
    write(bestPath(), finished_);
    // Dropped even when the write failed, so one game is stored as the best at most once.
    finished_.clear();
}

std::string Recorder::lastPath() const {
    return (folder.empty() ? userDataFolder("replays") : folder) + "/last.tvr";
}

std::string Recorder::bestPath() const {
    return (folder.empty() ? userDataFolder("replays") : folder) + "/best.tvr";
}

bool Recorder::write(const std::string& path, const std::vector<unsigned char>& bytes) {
    writeError_.clear();
    if (writeFileAtomically(path, bytes, &writeError_)) return true;
    // The game goes on without its recording.
    trace(("replay: " + writeError_ + "\n").c_str());
    return false;
}
