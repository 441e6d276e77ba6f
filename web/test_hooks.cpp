// SPDX-License-Identifier: MIT
// What the page's test observer (?test) may ask of the game in the browser build, as the
// screenshot tour and the benchmarks do on the desktop: its state, and a level's intro or a score
// set up directly. Linked into the browser build's program only; the page reaches these only with
// ?test in its address.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "game/game_window.h"
#include "game/player.h"

// The window object main makes (shell/main.cpp).
extern GameWindow* theGameWindow;

namespace {

const char* replayStateName(ReplayPlayer::State state) {
    switch (state) {
        case ReplayPlayer::State::Idle:
            return "idle";
        case ReplayPlayer::State::Playing:
            return "playing";
        case ReplayPlayer::State::Paused:
            return "paused";
        case ReplayPlayer::State::Finished:
            return "finished";
        case ReplayPlayer::State::Stopped:
            return "stopped";
    }
    return "idle";
}

}  // namespace

extern "C" {

// The game's phase, level and score, and its replay's state and ticks, as JSON.
EMSCRIPTEN_KEEPALIVE const char* torvan_test_state() {
    static std::string json;
    if (theGameWindow == nullptr) return "null";
    const GameWindow::View view = theGameWindow->inspect();
    char text[256];
    std::snprintf(
        text, sizeof text,
        "{\"phase\":%d,\"level\":%d,\"score\":%d,\"paused\":%s,\"replay\":{\"state\":\"%s\",\"ticks\":%u}}",
        static_cast<int>(view.phase()), view.levelIndex(), view.score(), view.paused() ? "true" : "false",
        replayStateName(view.player().state()), static_cast<unsigned>(view.player().ticks()));
    json = text;
    return json.c_str();
}

// A level's intro, as the tour reaches it.
EMSCRIPTEN_KEEPALIVE int torvan_test_show_intro(int level) {
    if (theGameWindow == nullptr) return 0;
    GameWindowSetup::setLevel(*theGameWindow, level);
    theGameWindow->showLevelIntro(false);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int torvan_test_set_score(int score) {
    if (theGameWindow == nullptr) return 0;
    GameWindowSetup::setScore(*theGameWindow, score);
    return 1;
}
}
