// SPDX-License-Identifier: MIT
// The program's entry: the command line, the data folder, and the one window object.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_window.h"
#include "game/game_window.h"
#include "game/hall.h"
#include "game/shown_text.h"
#include "platform/child_process.h"
#include "platform/win.h"
#include "shell/picture_sets.h"
#include "shell/replay_option.h"
#include "shell/share_command.h"

namespace {

constexpr char usage[] =
    "Usage: torvan [FOLDER] [--replay best|last|1..10|FILE]\n"
    "       torvan [FOLDER] --verify best|last|1..10|FILE\n"
    "       torvan [FOLDER] --share best|last|1..10|FILE [--to URL]\n"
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
    "  --share NAME   send a recorded game to a hall server (torvan-hall), which replays it and\n"
    "                 enters it when every checkpoint matches: one line with its rank or the\n"
    "                 server's reason; exit 0 when it entered, 1 when it did not, 2 when it was\n"
    "                 not sent. The server is --to URL's, else the profile's hall_server\n"
    "  --to URL       the hall server for --share, as http://127.0.0.1:8080\n"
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
        std::fprintf(stderr, "torvan: %s/%s is not read whole (%s); it is left as it is\n",
                     shownText(folder).c_str(), hall::tableName, shownText(table.problem).c_str());
    return 0;
}

// What the command line asks for before a window exists.
struct CommandLine {
    // The process ends with this status before any window (-1: it goes on).
    int exitStatus = -1;
    // The data folder: FOLDER, a set's folder, or empty for the current one.
    std::string folder;
};

// A refusal: one line on standard error, whatever the text it quotes holds, and status 2.
int refuse(const std::string& message) {
    std::fprintf(stderr, "torvan: %s\n", shownText(message).c_str());
    return 2;
}

// The options that take a value, and whether an argument is one of them (either form).
constexpr std::string_view valueOptions[] = {"--set", "--replay", "--verify", "--share", "--to"};

std::string_view valueOptionOf(std::string_view argument) {
    for (std::string_view option : valueOptions)
        if (argument == option || (argument.size() > option.size() && argument.starts_with(option) &&
                                   argument[option.size()] == '='))
            return option;
    return {};
}

// The options answer before any window exists, so they need no display. FOLDER is the first
// argument when it is no option (the launcher gives the installed data folder there). Every
// argument is looked at before any option acts: an unknown option, a second --set, --replay,
// --verify, --share or --to, or a FOLDER beside --set is refused in one line with status 2.
CommandLine readCommandLine(int argc, char* argv[]) {
    CommandLine line;
    const bool folderGiven = argc > 1 && !std::string_view(argv[1]).starts_with("-");
    std::string setName;
    bool setGiven = false;
    std::string_view action;  // the first of --help, --version, --scores, --sets
    std::set<std::string_view> given;
    std::string_view stray;  // the first word after the FOLDER's place
    for (int i = folderGiven ? 2 : 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument == "--help" || argument == "--version" || argument == "--scores" ||
            argument == "--sets") {
            if (action.empty()) action = argument;
            continue;
        }
        if (const std::string_view option = valueOptionOf(argument); !option.empty()) {
            if (!given.insert(option).second) {
                line.exitStatus = refuse(std::string(option) + " is given twice; give one at a time");
                return line;
            }
            // The value is the next argument, whatever it looks like. A missing one: --replay and
            // --verify say so when they are read.
            const bool joined = argument.size() > option.size();
            if (!joined && i + 1 >= argc) {
                if (option != "--set") continue;
                line.exitStatus = refuse("--set needs the name of a set (torvan --sets lists them)");
                return line;
            }
            const std::string value = joined ? std::string(argument.substr(option.size() + 1)) : argv[++i];
            if (option == "--set") {
                setName = value;
                setGiven = true;
            }
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            line.exitStatus =
                refuse("unknown option " + std::string(argument) + " (torvan --help lists the options)");
            return line;
        }
        // A word that is no option: only the first argument is the FOLDER; others have no effect,
        // unless they stand beside a --set, which names the folder itself.
        if (stray.empty()) stray = argument;
    }
    if (setGiven && !stray.empty()) {
        line.exitStatus = refuse("a FOLDER and --set go one at a time (" + std::string(stray) + ")");
        return line;
    }
    if (action == "--help") {
        std::fputs(usage, stdout);
        line.exitStatus = 0;
        return line;
    }
    if (action == "--version") {
        std::puts(appWindowTitle);
        line.exitStatus = 0;
        return line;
    }
    if (action == "--scores") {
        line.exitStatus = printHall();
        return line;
    }
    if (action == "--sets") {
        for (const std::string& name : listPictureSets(pictureSetsFolder())) std::puts(name.c_str());
        line.exitStatus = 0;
        return line;
    }
    if (setGiven) {
        // --set names the folder itself.
        if (folderGiven) {
            line.exitStatus = refuse("a FOLDER and --set go one at a time");
            return line;
        }
        std::string error;
        line.folder = pictureSetPath(pictureSetsFolder(), setName, &error);
        if (line.folder.empty()) line.exitStatus = refuse(error);
        return line;
    }
    if (folderGiven) {
        line.folder = argv[1];
        std::error_code ignored;
        if (!std::filesystem::is_directory(line.folder, ignored)) {
            line.exitStatus = refuse("no such folder: " + line.folder);
            return line;
        }
        // The game then plays gradients for every picture; say why once.
        if (!std::filesystem::exists(std::filesystem::path(line.folder) / GameWindow::settingsFileName,
                                     ignored))
            std::fprintf(stderr, "torvan: %s has no initial.txt\n", shownText(line.folder).c_str());
    }
    return line;
}

// The choices of the Options menu's picture sets: the default pictures (the sets folder's
// parent) and each installed set; the one whose folder is played now is marked.
void offerPictureSets(GameWindow& game, const std::string& folder) {
    const std::string setsFolder = pictureSetsFolder();
    if (setsFolder.empty()) return;
    std::vector<GameWindow::PictureSetChoice> choices{
        {"Default", std::filesystem::path(setsFolder).parent_path().string()}};
    for (const std::string& name : listPictureSets(setsFolder))
        choices.push_back({name, setsFolder + "/" + name});
    int current = -1;
    std::error_code ignored;
    const std::string played = folder.empty() ? std::filesystem::current_path(ignored).string() : folder;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (std::filesystem::equivalent(choices[i].folder, played, ignored)) current = static_cast<int>(i);
    game.offerPictureSets(std::move(choices), current);
}

int exitStatus = 0;

// Makes the window object, plays (or verifies) and ends it; the folder of a picture set chosen
// meanwhile, or empty. exitStatus tells how it went.
std::string play(const std::string& folder, const std::string& replay, const std::string& verify,
                 const std::string& share, const std::string& to) {
    GameWindow game(clientWindowProc, folder);
    theGameWindow = &game;
    // Before any window: the profile names the server, the network is all it waits for.
    if (!share.empty()) {
        exitStatus = shareCommand(game, share, to);
        return {};
    }
    std::string error;
    if ((!replay.empty() && !game.replayPlayer().load(replay, &error)) ||
        (!verify.empty() && !game.replayPlayer().load(verify, &error))) {
        exitStatus = refuse(error);
        return {};
    }
    if (!verify.empty()) {
        // No display is needed, and nothing is shown.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::getenv("QT_LOGGING_RULES") == nullptr)
            setenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*=false", 1);
        game.replayPlayer().verifyOnly();
        game.run();
        std::puts(shownText(game.replayPlayer().summary()).c_str());
        exitStatus = game.replayPlayer().state() == ReplayPlayer::State::Finished ? 0 : 1;
        return {};
    }
    if (replay.empty()) offerPictureSets(game, folder);
    // Wayland desktops match the window to its desktop file by this name.
    WinSetDesktopFileName(TORVAN_APP_ID);
    game.run();
    exitStatus = 0;
    return game.restartFolder();
}

}  // namespace

int main(int argc, char* argv[]) {
    // A replay the hall started goes when the game that started it goes.
    followHallParent();
    const CommandLine line = readCommandLine(argc, argv);
    if (line.exitStatus >= 0) return line.exitStatus;
    std::string replay;
    std::string verify;
    std::string error;
    std::string share;
    std::string to;
    if (findReplayOption(argc, argv, &replay, &error) && findVerifyOption(argc, argv, &verify, &error) &&
        findShareOption(argc, argv, &share, &error) && findToOption(argc, argv, &to, &error)) {
        if (!replay.empty() && !verify.empty()) error = "--replay and --verify go one at a time";
        if (!share.empty() && (!replay.empty() || !verify.empty()))
            error = "--share goes without --replay or --verify";
    }
    if (error.empty() && !to.empty() && share.empty()) error = "--to goes with --share";
    if (!error.empty()) return refuse(error);
    const std::string restart = play(line.folder, replay, verify, share, to);
    if (restart.empty()) return exitStatus;
    // A picture set chosen in the Options menu: the program starts again in its folder, as
    // torvan FOLDER does, once this window and its game are gone.
    std::string why;
    platform_process::startAgain({argv[0], restart}, &why);
    return refuse("cannot start again in " + restart + ": " + why);
}
