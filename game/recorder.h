// SPDX-License-Identifier: MIT
// Records every game as it is played, from its start to its ending screen, and keeps the last
// one as last.tvr and the one that set the stored high score as best.tvr.
#pragma once

#include <string>

#include "game/replay_file.h"
#include "platform/os2def.h"

class Recorder {
public:
    // Where last.tvr and best.tvr go; empty (the default) is the user's replay folder.
    std::string folder;
    // The hall of fame's folder; empty (the default) is the user's.
    std::string hallFolder;
    // false: nothing is recorded (a replay is being watched).
    bool enabled = true;

    // A game starts: whatever was being recorded is dropped.
    void gameStarted();
    bool recording() const { return recording_; }
    // A message reached the game window: keys, button 1, commands. keyDown: the key's physical
    // state as the game reads it.
    void message(ULONG msg, MPARAM mp1, MPARAM mp2, bool keyDown);
    // A timer tick reached the game; state is the game's before it, for the checkpoints.
    void tick(const replay::GameState& state);
    // The game paused or went on by itself (focus loss), not by a key message.
    void notePause(bool paused);
    // The ending screen: the recording ends and becomes last.tvr. The stored high score it met is
    // kept so that the screen can be shown again as it was.
    void gameEnded(const replay::Ending& ending);
    // The high score of the game that ended last was stored: it becomes best.tvr.
    void highScoreStored();
    // The name entered for the high score of the game that ended last: its hall entry takes it.
    void nameEntered(const std::string& name);

    // The files, in folder.
    std::string lastPath() const;
    std::string bestPath() const;
    // What went wrong with the last write; empty when it worked.
    const std::string& writeError() const { return writeError_; }
    // Why the game that ended last could not enter the hall of fame; empty when it entered or
    // did not make the ten.
    const std::string& hallError() const { return hallError_; }

private:
    void append(replay::RecordKind kind, std::uint32_t mp1, std::uint32_t mp2, bool keyDown);
    void add(const replay::Record& record);
    bool write(const std::string& path, const std::vector<unsigned char>& bytes);
    void enterHall(const replay::Ending& ending);

    bool recording_ = false;
    std::uint32_t ticks_ = 0;
    // The game so far, encoded as it comes: a long game with keys held costs a few bytes a record.
    replay::RecordWriter current_;
    // The game outgrew what a recording may hold: nothing more is kept of it.
    bool tooLong_ = false;
    // The encoded last game while its high score may still be stored.
    std::vector<unsigned char> finished_;
    // The hall's file of the game that ended last; empty when it did not enter the hall.
    std::string hallFile_;
    std::string writeError_;
    std::string hallError_;
};
