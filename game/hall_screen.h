// SPDX-License-Identifier: MIT
// The hall of fame shown over the title screen: its games, the one picked, and the replay it
// starts in a window of its own, one at a time.
#pragma once

#include <string>
#include <vector>

#include "game/hall.h"
#include "platform/child_process.h"
#include "platform/hall_client.h"
#include "platform/os2def.h"

class HallScreen {
public:
    // Replays play with the pictures of dataFolder (empty: the current folder's).
    explicit HallScreen(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

    // Reads the hall in folder and shows it over the client with its best game picked; anchor
    // runs the timer that watches the replay.
    void open(HAB anchor, HWND client, const std::string& folder);
    // Takes the hall away; nothing when it is not shown.
    void close();
    bool shown() const { return shown_; }
    // A key while the hall is shown: arrows pick, Enter plays, Esc or H closes. Every key is taken.
    void key(bool release, USHORT character, USHORT virtualKey);
    // The game's line under a client position (origin lower left); -1 for none.
    int rowAt(int x, int y) const;
    // Picks a game's line; nothing for a line that is none.
    void pick(int row);
    int picked() const { return pick_; }
    // Opens the game's replay in a window of its own, ending the one shown before; this one stays
    // on the hall. A game whose replay cannot start is greyed and the hall says why.
    void play(int row);
    // The timer that watches the replay until it ends, so that it is waited for.
    static constexpr ULONG replayWatchTimerId = 0x4857;
    void watchReplay();
    // Ends the replay started here, if one runs.
    void endReplay();
    // S: sends the picked game to the profile's hall server on a thread of its own; the hall says
    // that it is on its way, and then how it went. The game never waits for it.
    void share(int row);
    // The clock that looks for the share's outcome; its ticks are no game's.
    static constexpr ULONG shareTimerId = 0x5348;
    void pollShare();
    // The profile that names the hall server (hall_server).
    void setProfile(const std::string& name) { profileName_ = name; }

    // The program that plays a replay: started with "--replay FILE", after the data folder when
    // it is not the current one.
    void setReplayProgram(const std::string& program) { replayProgram_ = program; }
    // A replay is told the game window's place in this variable ("left bottom right top", screen
    // pels, origin lower left), and stands beside it.
    static constexpr char besideVariable[] = "TORVAN_REPLAY_BESIDE";

private:
    struct Row {
        hall::Entry game;
        bool playable = false;
    };
    void draw() const;
    // Greys a game that cannot be played, and says why on the hall's last line.
    void refuse(int row, const std::string& why);
    // The hall's box, and its lines of kLineHeight each.
    RECTL box() const;
    int lineCount() const;

    std::string dataFolder_;
    std::string replayProgram_ = "/proc/self/exe";
    HAB anchor_ = 0;
    HWND client_ = 0;
    bool shown_ = false;
    std::string folder_;
    std::vector<Row> rows_;
    int pick_ = 0;
    // The replay started from the hall, ended with the game's window; the game it plays.
    platform_process::Child replay_;
    std::string replayFile_;
    // Why the picked game could not be played, on the hall's last line; empty: the keys.
    std::string note_;
    std::string profileName_;
    // The share on its way, and the line that tells of it.
    hallclient::Background share_;
    std::string shareLine_;
};

// The profile's hall_server: the address of a torvan-hall server; empty when none is set.
std::string hallServerOf(HAB anchor, const char* profileName);

// In a replay the hall started: it ends when the game that started it ends.
void followHallParent();
