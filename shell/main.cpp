// SPDX-License-Identifier: MIT
// The program's entry and its one window object.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/game_window.h"
#include "game/hall.h"
#include "platform/win.h"
#include "shell/app_window.h"
#include "shell/replay_option.h"

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

static GameWindow theGameWindow(clientWindowProc);

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return theGameWindow.dispatch(hwnd, msg, mp1, mp2);
}

namespace {
// FOLDER is the launcher's: it changes into it before the program starts, because the window
// object reads initial.txt from the current folder before main runs.
constexpr char usage[] =
    "Usage: torvan [FOLDER] [--replay best|last|1..10|FILE]\n"
    "       torvan [FOLDER] --verify best|last|1..10|FILE\n"
    "       torvan --scores | --help | --version\n"
    "Plays TORVAN with the settings file initial.txt and the pictures of FOLDER, or of the\n"
    "installed game when no FOLDER is given. Ctrl+Q or closing the window quits.\n"
    "\n"
    "  --replay NAME  play back a recorded game: best (the high score's), last, a rank of the\n"
    "                 hall of fame (1 to 10), or a file\n"
    "  --verify NAME  play a recorded game back without a window, as fast as possible, and check\n"
    "                 it: one line with its level, score and ticks; exit 0 when every checkpoint\n"
    "                 matched, 1 at the first that did not, 2 when it is not a recording\n"
    "  --scores       print the hall of fame, the ten best games, and exit\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n";
int printHall() {
    const std::string folder = hall::defaultFolder();
    const hall::Table table = hall::read(folder);
    std::fputs(hall::listing(table).c_str(), stdout);
    if (table.damaged)
        std::fprintf(stderr, "torvan: %s/%s is not read whole (%s); it is left as it is\n", folder.c_str(),
                     hall::tableName, table.problem.c_str());
    return 0;
}

}  // namespace

// The options answer before any window exists, so they need no display. Other arguments have
// no effect.
int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::puts(appWindowTitle);
            return 0;
        }
        if (argument == "--scores") return printHall();
        if (argument == "--replay" || argument == "--verify") {
            ++i;
            continue;
        }
        if (argument.starts_with("--replay=") || argument.starts_with("--verify=")) continue;
        if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "torvan: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }
    std::string replay;
    std::string verify;
    std::string error;
    if (findReplayOption(argc, argv, &replay, &error) && findVerifyOption(argc, argv, &verify, &error) &&
        !replay.empty() && !verify.empty())
        error = "--replay and --verify go one at a time";
    if (!error.empty() || (!replay.empty() && !theGameWindow.replayPlayer().load(replay, &error)) ||
        (!verify.empty() && !theGameWindow.replayPlayer().load(verify, &error))) {
        std::fprintf(stderr, "torvan: %s\n", error.c_str());
        return 2;
    }
    if (!verify.empty()) {
        // No display is needed, and nothing is shown.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::getenv("QT_LOGGING_RULES") == nullptr)
            setenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*=false", 1);
        theGameWindow.replayPlayer().verifyOnly();
        theGameWindow.run();
        std::puts(theGameWindow.replayPlayer().summary().c_str());
        return theGameWindow.replayPlayer().state() == ReplayPlayer::State::Finished ? 0 : 1;
    }
    // Wayland desktops match the window to its desktop file by this name.
    WinSetDesktopFileName(TORVAN_APP_ID);
    theGameWindow.run();
    return 0;
}
