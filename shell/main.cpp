// SPDX-License-Identifier: MIT
// The program's entry: the command line, the data folder, and the one window object.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_window.h"
#include "game/game_window.h"
#include "game/hall.h"
#include "platform/win.h"
#include "shell/picture_sets.h"
#include "shell/replay_option.h"

namespace {

constexpr char usage[] =
    "Usage: torvan [FOLDER] [--replay best|last|1..10|FILE]\n"
    "       torvan [FOLDER] --verify best|last|1..10|FILE\n"
    "       torvan --set NAME [--replay NAME]\n"
    "       torvan --sets | --scores | --help | --version\n"
    "Plays TORVAN with the settings file initial.txt and the pictures of FOLDER, or of the\n"
    "installed game when no FOLDER is given. Ctrl+Q or closing the window quits.\n"
    "\n"
    "  --sets         list the picture sets installed beside the default one, and exit\n"
    "  --set NAME     play with the pictures of one of those sets (as torvan FOLDER does with\n"
    "                 the set's folder)\n"
    "  --replay NAME  play back a recorded game: best (the high score's), last, a rank of the\n"
    "                 hall of fame (1 to 10), or a file\n"
    "  --verify NAME  play a recorded game back without a window, as fast as possible, and check\n"
    "                 it: one line with its level, score and ticks; exit 0 when every checkpoint\n"
    "                 matched, 1 at the first that did not, 2 when it is not a recording\n"
    "  --scores       print the hall of fame, the ten best games, and exit\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n";

}  // namespace

// The window object that main makes; the window procedure reaches it while it runs (and so do
// the browser build's test hooks, web/test_hooks.cpp).
GameWindow* theGameWindow = nullptr;

namespace {

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return theGameWindow->dispatch(hwnd, msg, mp1, mp2);
}

int printHall() {
    const std::string folder = hall::defaultFolder();
    const hall::Table table = hall::read(folder);
    std::fputs(hall::listing(table).c_str(), stdout);
    if (table.damaged)
        std::fprintf(stderr, "torvan: %s/%s is not read whole (%s); it is left as it is\n", folder.c_str(),
                     hall::tableName, table.problem.c_str());
    return 0;
}

// What the command line asks for before a window exists.
struct CommandLine {
    // The process ends with this status before any window (-1: it goes on).
    int exitStatus = -1;
    // The data folder: FOLDER, a set's folder, or empty for the current one.
    std::string folder;
};

// The options answer before any window exists, so they need no display. FOLDER is the first
// argument when it is no option (the launcher gives the installed data folder there); other
// arguments have no effect.
CommandLine readCommandLine(int argc, char* argv[]) {
    CommandLine line;
    const bool folderGiven = argc > 1 && !std::string_view(argv[1]).starts_with("-");
    std::string setName;
    bool setGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument == "--help") {
            std::fputs(usage, stdout);
            line.exitStatus = 0;
            return line;
        }
        if (argument == "--version") {
            std::puts(appWindowTitle);
            line.exitStatus = 0;
            return line;
        }
        if (argument == "--scores") {
            line.exitStatus = printHall();
            return line;
        }
        if (argument == "--sets") {
            for (const std::string& name : listPictureSets(pictureSetsFolder())) std::puts(name.c_str());
            line.exitStatus = 0;
            return line;
        }
        if (argument == "--set" || argument.starts_with("--set=")) {
            if (argument == "--set" && i + 1 >= argc) {
                std::fprintf(stderr, "torvan: --set needs the name of a set (torvan --sets lists them)\n");
                line.exitStatus = 2;
                return line;
            }
            setName = argument == "--set" ? std::string(argv[++i]) : std::string(argument.substr(6));
            setGiven = true;
            continue;
        }
        if (argument == "--replay" || argument == "--verify") {
            ++i;
            continue;
        }
        if (argument.starts_with("--replay=") || argument.starts_with("--verify=")) continue;
        if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "torvan: unknown option %s\n%s", argv[i], usage);
            line.exitStatus = 2;
            return line;
        }
    }
    if (setGiven) {
        // --set names the folder itself.
        if (folderGiven) {
            std::fputs("torvan: a FOLDER and --set go one at a time\n", stderr);
            line.exitStatus = 2;
            return line;
        }
        std::string error;
        line.folder = pictureSetPath(pictureSetsFolder(), setName, &error);
        if (line.folder.empty()) {
            std::fprintf(stderr, "torvan: %s\n", error.c_str());
            line.exitStatus = 2;
        }
        return line;
    }
    if (folderGiven) {
        line.folder = argv[1];
        std::error_code ignored;
        if (!std::filesystem::is_directory(line.folder, ignored)) {
            std::fprintf(stderr, "torvan: no such folder: %s\n", line.folder.c_str());
            line.exitStatus = 2;
            return line;
        }
        // The game then plays gradients for every picture; say why once.
        if (!std::filesystem::exists(std::filesystem::path(line.folder) / GameWindow::settingsFileName,
                                     ignored))
            std::fprintf(stderr, "torvan: %s has no initial.txt\n", line.folder.c_str());
    }
    return line;
}

}  // namespace

int main(int argc, char* argv[]) {
    const CommandLine line = readCommandLine(argc, argv);
    if (line.exitStatus >= 0) return line.exitStatus;
    std::string replay;
    std::string verify;
    std::string error;
    if (findReplayOption(argc, argv, &replay, &error) && findVerifyOption(argc, argv, &verify, &error) &&
        !replay.empty() && !verify.empty())
        error = "--replay and --verify go one at a time";
    if (!error.empty()) {
        std::fprintf(stderr, "torvan: %s\n", error.c_str());
        return 2;
    }
    GameWindow game(clientWindowProc, line.folder);
    theGameWindow = &game;
    if ((!replay.empty() && !game.replayPlayer().load(replay, &error)) ||
        (!verify.empty() && !game.replayPlayer().load(verify, &error))) {
        std::fprintf(stderr, "torvan: %s\n", error.c_str());
        return 2;
    }
    if (!verify.empty()) {
        // No display is needed, and nothing is shown.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::getenv("QT_LOGGING_RULES") == nullptr)
            setenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*=false", 1);
        game.replayPlayer().verifyOnly();
        game.run();
        std::puts(game.replayPlayer().summary().c_str());
        return game.replayPlayer().state() == ReplayPlayer::State::Finished ? 0 : 1;
    }
    // Wayland desktops match the window to its desktop file by this name.
    WinSetDesktopFileName(TORVAN_APP_ID);
    game.run();
    return 0;
}
