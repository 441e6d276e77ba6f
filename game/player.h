// SPDX-License-Identifier: MIT
// Plays a recorded game in the game window at the speed it was played: the recorded messages go
// to the window's dispatch at the ticks they arrived in, live input only steers the replay.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "platform/os2def.h"

class GameWindow;

class ReplayPlayer {
public:
    enum class State { Idle, Playing, Paused, Finished, Stopped };
    // The replay's own clock on the client window; its ticks never reach the game.
    static constexpr ULONG clockTimerId = 0x5250;

    // Plays in game through what it shows (its View) and its public commands: start a game, zoom,
    // and its window's handles.
    explicit ReplayPlayer(GameWindow& game) : game_(game) {}

    // "best" and "last" name the recordings the game keeps; anything else is a file. load also
    // takes "1" … "10", the hall of fame's ranks (hall::recordingOfRank).
    static std::string pathFor(const std::string& name);
    // Reads a recording to play once the window is open; false with the user's message.
    bool load(const std::string& name, std::string* error);
    bool load(const std::vector<unsigned char>& bytes, const std::string& name, std::string* error);
    // A recording is loaded: the window plays it and takes no game input.
    bool active() const { return loaded_; }
    // Starts playing in the open window.
    void begin();
    // Set before the window opens: the recording is played at once without a clock, a box or a
    // sound, and the window closes at its end; summary() then tells how it went.
    void verifyOnly() { verifying_ = true; }
    bool verifying() const { return verifying_; }
    // One line: the recording, the level, score and ticks reached, and whether every checkpoint
    // matched or where the first did not.
    std::string summary() const;

    // Decides about a message that reached the window: false answers it with *result. Recorded
    // messages pass; live ones steer the replay (Esc stops, P pauses, S fast-forwards, Enter at
    // its end closes) or are dropped, so that nothing but the recording changes the game.
    bool admit(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result);
    // The key state the game read with the key message being replayed.
    bool keyDown() const { return feedingKeyDown_; }
    // The game reports these while it is replayed.
    void gameStarted();
    void endingReached(bool checkedHighScore);
    const replay::Ending& ending() const { return reader_.ending(); }

    // One clock tick of the replay: the next recorded tick and the messages that followed it.
    void step();
    // Steps until the replay finishes or stops.
    void playToTheEnd();
    void togglePause();
    // Plays ahead at once until the ball comes down to the paddle's quarter, the screen changes,
    // or 250 ticks have gone.
    void fastForward();

    // Replays a pause that no message gave (focus loss); set by the pause code.
    std::function<void(bool)> pauseHandler;

    State state() const { return state_; }
    std::uint32_t ticks() const { return ticks_; }
    // The checkpoints played so far.
    int checkpoints() const { return checkpointsPassed_; }
    // Why the replay stopped; empty unless Stopped.
    const std::string& stopMessage() const { return stopMessage_; }
    // The checkpoint (1 the first) and its tick where the replay stopped; 0 when it did not stop
    // at a checkpoint.
    int failedCheckpoint() const { return failedCheckpoint_; }
    std::uint32_t failedTick() const { return failedTick_; }
    // The title bar text now.
    std::string banner() const;
    // The label in the picture's corner now.
    std::string badge() const;

private:
    void feed(ULONG msg, MPARAM mp1, MPARAM mp2, bool keyDown);
    // The next record, read ahead; false when none is left.
    bool peek();
    void playRecordsOfThisTick();
    // Whether the game now is where a checkpoint recorded it.
    bool matches(const replay::GameState& recorded) const;
    void checkEnd();
    void stop(const std::string& why);
    void finish();
    void showBanner();
    bool ballLow() const;

    GameWindow& game_;
    std::string name_;
    // The file's bytes are the records, read one at a time: a replay holds no more than them.
    std::vector<unsigned char> bytes_;
    replay::RecordReader reader_;
    replay::Record pending_;
    bool havePending_ = false;
    bool loaded_ = false;
    State state_ = State::Idle;
    bool started_ = false;
    int gamesStarted_ = 0;
    bool endingSeen_ = false;
    bool endingChecked_ = false;
    std::uint32_t ticks_ = 0;
    int checkpointsPassed_ = 0;
    int failedCheckpoint_ = 0;
    std::uint32_t failedTick_ = 0;
    bool verifying_ = false;
    bool feeding_ = false;
    bool feedingKeyDown_ = false;
    std::string stopMessage_;
};
