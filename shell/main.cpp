// SPDX-License-Identifier: MIT
// The program's entry and its one window object.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_window.h"
#include "game/hall.h"
#include "platform/win.h"
#include "shell/app_window.h"
#include "shell/picture_sets.h"
#include "shell/replay_option.h"

// Starts the program from its command line: options that only print are answered first, --set
// starts the program again in another folder, and otherwise a recording is loaded if asked for and
// the window runs. The one window object is made before main, and messages reach it through a
// plain function because the services take a function pointer. The function is declared ahead of
// the object since each needs the other. The settings are already read when main begins, so a
// change of folder needs a new start.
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
// A damaged table still prints what was read and returns 0. The warning goes to stderr, so
// redirected output holds the listing alone.
int printHall() {
    const std::string folder = hall::defaultFolder();
    const hall::Table table = hall::read(folder);
    std::fputs(hall::listing(table).c_str(), stdout);
    if (table.damaged)
        std::fprintf(stderr, "torvan: %s/%s is not read whole (%s); it is left as it is\n", folder.c_str(),
                     hall::tableName, table.problem.c_str());
    return 0;
}

// The settings were read from the current folder when the window object was made, before main:
// so the program starts itself again in the set's folder, without the --set option.
int playSet(int argc, char* argv[], int at, int width) {
    // width is how many arguments the option fills: 2 for "--set NAME", 1 for "--set=NAME", where
    // the first 6 characters are cut off.
    const std::string name = width == 2 ? std::string(argv[at + 1]) : std::string(argv[at]).substr(6);
    std::string error;
    const std::string folder = pictureSetPath(pictureSetsFolder(), name, &error);
    if (folder.empty()) {
        std::fprintf(stderr, "torvan: %s\n", error.c_str());
        return 2;
    }
    // A recording named by a relative path stays the one of the folder the program started in.
    const std::string started = std::filesystem::current_path().string();
    // Ranks and the two words name recorded games and not files, so no folder may be put before
    // them. atoi stops at the first non-digit, hence the digit check: "7x" would read as 7 but
    // counts as a file name. atoi also needs a terminated text, which holds because both callers
    // pass a whole std::string or its tail.
    const auto isRank = [](std::string_view name) {
        return name == "best" || name == "last" ||
               (!name.empty() && name.size() <= 2 && std::atoi(name.data()) >= 1 &&
                std::atoi(name.data()) <= 10 &&
                name.find_first_not_of("0123456789") == std::string_view::npos);
    };
    std::vector<std::string> kept;
    std::string_view previous;
    for (int i = 0; i < argc; ++i) {
        // Leaves out --set and its name; if they stayed, the new start would start itself again
        // without end.
        if (i >= at && i < at + width) continue;
        std::string argument = argv[i];
        for (const char* option : {"--replay=", "--verify="}) {
            // The min keeps substr in range for arguments shorter than the option; the starts_with
            // below then rejects them.
            const std::string_view value =
                std::string_view(argument).substr(std::min(argument.size(), std::strlen(option)));
            if (argument.starts_with(option) && !isRank(value) && !value.starts_with("/"))
                argument = std::string(option) + started + "/" + std::string(value);
        }
        // The value as a separate argument: started in /tmp/x, "--replay game.rec" becomes
        // "--replay /tmp/x/game.rec", while "best" and absolute paths stay as they are.
        if ((previous == "--replay" || previous == "--verify") && !isRank(argument) &&
            !argument.starts_with("/"))
            argument = started + "/" + argument;
        // Views argv and not argument, which ends with this round of the loop.
        previous = argv[i];
        kept.push_back(argument);
    }
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "torvan: cannot change to %s\n", folder.c_str());
        return 1;
    }
    // execv wants writable pointers with a null at the end. They point into the strings of kept,
    // so kept must not change from here on.
    std::vector<char*> arguments;
    for (std::string& argument : kept) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    // Starts the running binary itself, whatever argv[0] says, and the new process inherits the
    // folder. It returns only on failure, so what follows is the error path.
    execv("/proc/self/exe", arguments.data());
    std::fprintf(stderr, "torvan: cannot start again in %s\n", folder.c_str());
    return 1;
}

}  // namespace

// The options answer before any window exists, so they need no display. Other arguments have
// no effect.
int main(int argc, char* argv[]) {
    // The first option that prints or starts a set decides, and later arguments are then not
    // looked at.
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
        if (argument == "--sets") {
            for (const std::string& name : listPictureSets(pictureSetsFolder())) std::puts(name.c_str());
            return 0;
        }
        if (argument == "--set") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "torvan: --set needs the name of a set (torvan --sets lists them)\n");
                return 2;
            }
            return playSet(argc, argv, i, 2);
        }
        if (argument.starts_with("--set=")) return playSet(argc, argv, i, 1);
        if (argument == "--replay" || argument == "--verify") {
            // Steps over the value, so a recording named like an option is not taken for one.
            ++i;
            continue;
        }
        if (argument.starts_with("--replay=") || argument.starts_with("--verify=")) continue;
        // A lone "-" is no option and passes like a folder name.
        if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "torvan: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }
    std::string replay;
    std::string verify;
    std::string error;
    // Both options are looked for before anything is loaded, so giving the two together fails
    // without touching a file.
    if (findReplayOption(argc, argv, &replay, &error) && findVerifyOption(argc, argv, &verify, &error) &&
        !replay.empty() && !verify.empty())
        error = "--replay and --verify go one at a time";
    // An error that is already set skips both loads, which keeps its message from being
    // overwritten.
    if (!error.empty() || (!replay.empty() && !theGameWindow.replayPlayer().load(replay, &error)) ||
        (!verify.empty() && !theGameWindow.replayPlayer().load(verify, &error))) {
        std::fprintf(stderr, "torvan: %s\n", error.c_str());
        return 2;
    }
    if (!verify.empty()) {
        // No display is needed, and nothing is shown.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Logging rules from the user's environment win; the quiet ones are only a fallback.
        if (std::getenv("QT_LOGGING_RULES") == nullptr)
            setenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*=false", 1);
        theGameWindow.replayPlayer().verifyOnly();
        theGameWindow.run();
        std::puts(theGameWindow.replayPlayer().summary().c_str());
        // Returns 1 for any end state but Finished; a recording that could not be loaded has
        // already returned 2 above.
        return theGameWindow.replayPlayer().state() == ReplayPlayer::State::Finished ? 0 : 1;
    }
    // Wayland desktops match the window to its desktop file by this name.
    WinSetDesktopFileName(TORVAN_APP_ID);
    theGameWindow.run();
    return 0;
}
