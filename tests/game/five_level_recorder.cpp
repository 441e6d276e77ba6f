// SPDX-License-Identifier: MIT
// Plays a game through the real window by keeping the paddle under the ball, level after level,
// for as many ticks as five levels take (the level-0 script's 4158 each) or TICKS, and gives up.
// FOLDER is left as the game had it, for the verification benchmark: its initial.txt and chip
// sheet, and the recording as FOLDER/data/torvan/replays/last.tvr (with XDG_DATA_HOME=FOLDER/data).
//   game_five_level_recorder FOLDER [TICKS]
// It clears level 0 and then plays level 1 (whose roaming paddle it does not master) to the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win.h"
#include "tests/game/replay.h"

namespace {

class Bot {
public:
    Bot(GameWindow& game, TestWindow& window) : game_(game), window_(window) {}

    void tap(int key, const QString& text = {}) {
        press(key, text);
        release(key, text);
    }
    void press(int key, const QString& text = {}) {
        window_.pressKey(key, text);
        window_.pump();
    }
    void release(int key, const QString& text = {}) {
        window_.releaseKey(key, text);
        window_.pump();
    }
    void tick() {
        window_.post(WM_TIMER, MPFROMSHORT(1), nullptr);
        window_.pump();
    }

    // Into the level from its intro, the ball launched.
    void startLevel() {
        tap(Qt::Key_Return);
        WinStopTimer(window_.anchor(), window_.client(), 1);
        tap(Qt::Key_Space, QStringLiteral(" "));
        held_ = 0;
    }

    // One tick's steering: the paddle sent towards the ball (a dead band of an eighth of it),
    // aimed a little off its centre and changing sides now and then, so that the ball does not
    // settle into one path forever.
    void steer() {
        const Playfield& field = game_.inspect().playfield();
        const int band = field.paddle.width / 8;
        // A new aim whenever the score has stood still for a while: the ball is in a loop.
        if (game_.inspect().score() != lastScore_) {
            lastScore_ = game_.inspect().score();
            still_ = 0;
        } else if (++still_ > 400) {
            still_ = 0;
            seed_ = seed_ * 1103515245u + 12345u;
            aim_ = static_cast<int>((seed_ >> 16) % 5) - 2;
        }
        const int ballX = field.ball.x + aim_ * field.paddle.width / 6;
        int wanted = 0;
        if (ballX > field.paddle.x + band) wanted = 1;
        if (ballX < field.paddle.x - band) wanted = -1;
        const int type = game_.inspect().levelIndex() % 5;
        if (type == 1 || type == 2) {
            // The paddle keeps going: turn it when the ball is on the other side.
            const int moving = field.pushRight != 0 ? 1 : field.pushLeft != 0 ? -1 : 0;
            if (wanted != 0 && wanted != moving) tap(wanted > 0 ? Qt::Key_Right : Qt::Key_Left);
            // The roaming paddle waits at the floor, or meets a ball that flies level at its height.
            if (type == 1) {
                const bool level = field.ball.vy == 0;
                const bool up = level && field.paddle.y < field.ball.y - band;
                const bool down = !level || field.paddle.y > field.ball.y + band;
                if (up && field.pushUp == 0) tap(Qt::Key_Up);
                if (down && field.pushDown == 0) tap(Qt::Key_Down);
            }
            return;
        }
        if (wanted == held_) return;
        if (held_ != 0) release(held_ > 0 ? Qt::Key_Right : Qt::Key_Left);
        if (wanted != 0) press(wanted > 0 ? Qt::Key_Right : Qt::Key_Left);
        held_ = wanted;
    }

private:
    GameWindow& game_;
    TestWindow& window_;
    int held_ = 0;
    int aim_ = 0;
    int lastScore_ = -1;
    int still_ = 0;
    unsigned seed_ = 6;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace game_test;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [TICKS]\n", argv[0]);
        return 2;
    }
    // Five levels of the level-0 script's length by default.
    const int limit = argc == 3 ? std::atoi(argv[2]) : 5 * 4158;
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);

    int ticks = 0;
    int level = 0;
    int score = 0;
    {
        ToolGame tool;
        if (!tool.open(folder)) return 1;
        const GameWindow& game = *tool.game;
        Bot bot(*tool.game, tool.window);
        bot.tap(Qt::Key_Return);
        while (game.inspect().phase() == PhaseLevelIntro && ticks < limit) {
            bot.startLevel();
            while (game.inspect().phase() == PhasePlaying && ticks < limit) {
                bot.steer();
                bot.tick();
                ++ticks;
            }
        }
        // Given up once it has played as long as a game of five levels.
        if (game.inspect().phase() == PhasePlaying) bot.tap(Qt::Key_Escape);
        level = game.inspect().levelIndex();
        score = game.inspect().score();
        tool.close();
    }
    const std::string output = folder + "/data/torvan/replays/last.tvr";
    if (!std::filesystem::exists(output)) return 1;
    std::printf("%d ticks of play, level %d, score %d, %ju bytes\n", ticks, level, score,
                static_cast<std::uintmax_t>(std::filesystem::file_size(output)));
    return 0;
}
