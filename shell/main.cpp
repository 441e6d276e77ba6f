// The program's entry and its one window object.
#include <cstdio>
#include <string>

#include "game/game_window.h"
#include "platform/win.h"
#include "shell/app_window.h"
#include "shell/replay_option.h"

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

static GameWindow theGameWindow(clientWindowProc);

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return theGameWindow.dispatch(hwnd, msg, mp1, mp2);
}

// Arguments other than --replay are accepted and have no effect.
int main(int argc, char* argv[]) {
    std::string replay;
    std::string error;
    if (!findReplayOption(argc, argv, &replay, &error) ||
        (!replay.empty() && !theGameWindow.player.load(replay, &error))) {
        std::fprintf(stderr, "torvan: %s\n", error.c_str());
        return 2;
    }
    theGameWindow.run();
    return 0;
}
