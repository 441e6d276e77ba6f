// SPDX-License-Identifier: MIT
// Plays level 0 by keeping the paddle under the ball and writes what it pressed as a recording:
//   game_replay_recorder tests/fixtures/replays/level0.txt
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/game/game_fixture.h"
#include "tests/game/replay.h"

// Plays the level in a temporary folder with a simple paddle-following rule and saves the key
// changes with the final result. Each pass reads the positions, sends any key change, then
// advances one tick, the order a replay must repeat. The loop ends when play stops or after 30000
// ticks, and either outcome is written.
int main(int argc, char** argv) {
    using namespace game_test;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RECORDING\n", argv[0]);
        return 2;
    }
    // Made absolute now, because opening the tool changes the current folder.
    const std::string output = std::filesystem::absolute(argv[1]).string();
    // mkdtemp writes the chosen name into this array, so it must be writable.
    char pattern[] = "/tmp/torvan-record-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string folder = pattern;

    Recording recording;
    {
        ToolGame tool;
        if (!tool.open(folder)) return 1;
        GameWindow& game = *tool.game;
        ReplayDriver driver(game, tool.window);
        driver.startLevelZero();

        std::string held;
        int tick = 0;
        for (; tick < 30000 && game.inspect().phase() == PhasePlaying; ++tick) {
            // Aim a little off the ball's centre, changing sides now and then, so that the bounces vary.
            const int aim = ((tick / 700) % 3 - 1) * 9;
            // aim is -9 for ticks 0 to 699, 0 up to 1399, 9 up to 2099, then -9 again.
            const int ballX = GameWindowSetup::playfield(game).ballLeftPx() + 8 + aim;
            const int paddleX = GameWindowSetup::playfield(game).paddleLeftPx() + 16;
            // Within 3 pixels no key is wanted, which keeps the paddle from jittering: ball 100
            // and paddle 103 give none, paddle 104 gives Left.
            const std::string want = ballX < paddleX - 3 ? "Left" : ballX > paddleX + 3 ? "Right" : "";
            // Only changes are recorded, the release before the new press, both under the tick
            // about to run.
            if (want != held) {
                if (!held.empty()) recording.events.push_back({tick, false, held});
                if (!want.empty()) recording.events.push_back({tick, true, want});
                if (!held.empty()) driver.send({tick, false, held});
                if (!want.empty()) driver.send({tick, true, want});
                held = want;
            }
            driver.tick();
        }
        recording.result = driver.result(tick);
        tool.close();
    }
    // Step out of the folder before deleting it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    if (!writeRecording(output, recording)) return 1;
    std::printf("%zu events, %d ticks, score %d, %d blocks left, phase %d, level %d\n",
                recording.events.size(), recording.result.ticks, recording.result.score,
                recording.result.blocksLeft, recording.result.phase, recording.result.levelIndex);
    return 0;
}
