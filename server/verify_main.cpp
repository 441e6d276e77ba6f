// SPDX-License-Identifier: MIT
// torvan-hall-verify: the game's own replay of torvan --verify, for the hall server.
//   torvan-hall-verify FOLDER < RECORDING
// It reads one recording from standard input, plays it through the game window without a display
// in the installation of FOLDER (its initial.txt and pictures), and prints one line:
//   matched LEVEL SCORE TICKS CHECKPOINTS
//   diverged LEVEL SCORE TICKS CHECKPOINT TICK MESSAGE   (CHECKPOINT 0: it went wrong at its end)
//   refused MESSAGE
// fields separated by tabs; exit 0, 1 and 2 as torvan --verify.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_window.h"
#include "game/replay_file.h"

namespace {

GameWindow* theGameWindow = nullptr;

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return theGameWindow->dispatch(hwnd, msg, mp1, mp2);
}

// Tabs and line ends would split the line.
std::string oneField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::puts("refused\tusage: torvan-hall-verify FOLDER < RECORDING");
        return 2;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0) {
            std::puts("refused\tThe recording could not be read.");
            return 2;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > replay::maxFileSize) break;
    }
    GameWindow game(clientWindowProc, argv[1]);
    theGameWindow = &game;
    ReplayPlayer& player = game.replayPlayer();
    std::string error;
    if (!player.load(bytes, "The recording", &error)) {
        std::printf("refused\t%s\n", oneField(error).c_str());
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("QT_LOGGING_RULES") == nullptr)
        setenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*=false", 1);
    player.verifyOnly();
    game.run();
    const auto view = game.inspect();
    if (player.state() == ReplayPlayer::State::Finished) {
        std::printf("matched\t%d\t%d\t%u\t%d\n", view.levelIndex(), view.score(), player.ticks(),
                    player.checkpoints());
        return 0;
    }
    const std::string why = player.state() == ReplayPlayer::State::Stopped
                                ? player.stopMessage()
                                : "The replay did not run to its end.";
    std::printf("diverged\t%d\t%d\t%u\t%d\t%u\t%s\n", view.levelIndex(), view.score(), player.ticks(),
                player.failedCheckpoint(), player.failedTick(), oneField(why).c_str());
    return 1;
}
