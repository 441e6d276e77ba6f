// SPDX-License-Identifier: MIT
// Recorded play: key events by timer tick, fed to the game as real key events, one tick at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/game_window.h"
#include "tests/support/test_window.h"

namespace game_test {

struct ReplayEvent {
    int tick;
    bool press;
    std::string key;  // Left, Right, Space
};

struct ReplayResult {
    int ticks = 0;
    int score = 0;
    int blocksLeft = 0;
    int phase = 0;
    int levelIndex = 0;
    bool operator==(const ReplayResult&) const = default;
};

struct Recording {
    std::vector<ReplayEvent> events;
    ReplayResult result;
};

// Reads a recording; false when the file is missing or a line is not understood.
bool readRecording(const std::string& path, Recording* out);
bool writeRecording(const std::string& path, const Recording& recording);

// Drives an open game window: from the title into level 0 with Enter (whose release launches the
// ball), then tick by tick with the real timer stopped.
class ReplayDriver {
public:
    ReplayDriver(GameWindow& game, TestWindow& window) : game_(game), window_(window) {}
    void startLevelZero();
    void send(const ReplayEvent& event);
    void tick();
    ReplayResult result(int ticks) const;

private:
    GameWindow& game_;
    TestWindow& window_;
};

// torvan --verify NAME run as a user runs it: no display, folder as the current one. status is
// -1 when the program did not end within a minute.
struct VerifyRun {
    int status = -1;
    std::string out;
    std::string err;
};
VerifyRun runVerify(const std::string& program, const std::string& folder, const std::string& name);

// For the recording tools: the test settings and chip sheet written into a folder that becomes the
// current one, and a game window opened there offscreen, its boxes answered OK.
class ToolGame {
public:
    // False when the window did not open.
    bool open(const std::string& folder);
    void close();
    std::unique_ptr<GameWindow> game;
    TestWindow window;
};

}  // namespace game_test
