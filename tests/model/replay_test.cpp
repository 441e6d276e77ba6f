// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "model/playfield.h"

namespace {

// The fixed input: after `delay` steps, one key transition. The script repeats.
struct ScriptEvent {
    int delay;
    int action;
    int command;
};

constexpr int P = ActionPress;
constexpr int R = ActionRelease;

constexpr ScriptEvent kScript[] = {
    {0, P, CommandLaunch},  {1, R, CommandLaunch}, {40, P, CommandRight}, {90, R, CommandRight},
    {30, P, CommandUp},     {20, R, CommandUp},    {60, P, CommandLeft},  {150, R, CommandLeft},
    {10, P, CommandLaunch}, {5, R, CommandLaunch}, {70, P, CommandDown},  {25, P, CommandRight},
    {45, R, CommandDown},   {80, R, CommandRight}, {35, P, CommandLeft},  {55, R, CommandLeft},
    {15, P, CommandLaunch}, {2, R, CommandLaunch}, {95, P, CommandRight}, {20, P, CommandLeft},
    {40, R, CommandRight},  {60, R, CommandLeft},
};
constexpr int kScriptLength = sizeof kScript / sizeof kScript[0];
constexpr int kSteps = 4000;

struct Outcome {
    int level;
    int hits;             // steps that hit a block
    int points;           // 5 per hit step, 2 while the ball has touched the bottom since the paddle
    int restarts;         // levels set up again after a lost ball
    uint32_t resultHash;  // FNV-1a over every step's result
    int blocksLeft;
    int ballLife;
    int ballsLeft;
    int levelNumber;
    int ballX;
    int ballY;
    int ballVx;
    int ballVy;
    int paddleX;
    int paddleY;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.level == b.level && a.hits == b.hits && a.points == b.points && a.restarts == b.restarts &&
           a.resultHash == b.resultHash && a.blocksLeft == b.blocksLeft && a.ballLife == b.ballLife &&
           a.ballsLeft == b.ballsLeft && a.levelNumber == b.levelNumber && a.ballX == b.ballX &&
           a.ballY == b.ballY && a.ballVx == b.ballVx && a.ballVy == b.ballVy && a.paddleX == b.paddleX &&
           a.paddleY == b.paddleY;
}

// Printed as a row of the table below, so that a deliberate change of the rules can be re-recorded.
void PrintTo(const Outcome& o, std::ostream* os) {
    char row[256];
    std::snprintf(row, sizeof row, "{%d, %d, %d, %d, 0x%08xu, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d}",
                  o.level, o.hits, o.points, o.restarts, static_cast<unsigned>(o.resultHash), o.blocksLeft,
                  o.ballLife, o.ballsLeft, o.levelNumber, o.ballX, o.ballY, o.ballVx, o.ballVy, o.paddleX,
                  o.paddleY);
    *os << row;
}

// Plays the script on one level for kSteps steps; a lost ball sets the level up again, as a new
// game would.
Outcome replay(int level) {
    Playfield field;
    field.setupLevel(level);
    field.parkBall();
    Outcome o{};
    o.level = level;
    o.resultHash = 2166136261u;
    int next = 0;
    int wait = kScript[0].delay;
    for (int n = 0; n < kSteps; ++n) {
        while (wait == 0) {
            field.controlPaddle(kScript[next].action, kScript[next].command);
            next = (next + 1) % kScriptLength;
            wait = kScript[next].delay;
        }
        --wait;
        const int result = field.step();
        o.resultHash = (o.resultHash ^ static_cast<uint32_t>(result)) * 16777619u;
        if (result >= 0) {
            ++o.hits;
            o.points += field.query(QueryBallLife) == 1 ? 2 : 5;
        }
        if (field.query(QueryBallsLeft) <= 0) {
            ++o.restarts;
            field.setupLevel(level);
            field.parkBall();
        }
    }
    o.blocksLeft = field.query(QueryBlocksLeft);
    o.ballLife = field.ball.life;
    o.ballsLeft = field.ballsLeft;
    o.levelNumber = field.levelNumber;
    o.ballX = field.ball.x;
    o.ballY = field.ball.y;
    o.ballVx = field.ball.vx;
    o.ballVy = field.ball.vy;
    o.paddleX = field.paddle.x;
    o.paddleY = field.paddle.y;
    return o;
}

// A recording, not a derivation: the outcome of the script under the rules as they stand, kept to
// catch any later change of the physics. Checked when recorded: every row's points split into 5s and
// 2s that add up to its hits (type 0: 6 * 5 + 5 * 2 = 40 from 11), blocks left lie between 30 and 32
// after the last restart, the ball's speed is 512 (1024 in type 4, under 1024 while falling in type 3),
// and the fast ball is lost most often.
const Outcome kRecorded[] = {
    {0, 11, 40, 3, 0x43c74efbu, 30, 1, 1, 0, 61678, 41868, -362, 362, 58880, 4096},
    {1, 9, 33, 4, 0x29f5ff39u, 32, 2, 1, 1, 4120, 66350, -362, -362, 42616, 73600},
    {2, 12, 42, 2, 0x3a9bc1c2u, 31, 2, 1, 2, 6368, 34228, -480, -178, 61440, 10284},
    {3, 12, 36, 6, 0x7b531f71u, 32, 1, 1, 3, 18238, 6809, -362, 941, 61440, 4096},
    {4, 17, 61, 8, 0x3197aba3u, 30, 1, 1, 4, 48384, 14356, 724, 724, 49768, 4096},
};

class Replay : public testing::TestWithParam<Outcome> {};

TEST_P(Replay, MatchesTheRecording) {
    const Outcome& recorded = GetParam();
    EXPECT_EQ(replay(recorded.level), recorded);
}

INSTANTIATE_TEST_SUITE_P(Levels, Replay, testing::ValuesIn(kRecorded),
                         [](const testing::TestParamInfo<Outcome>& test) {
                             return "Type" + std::to_string(test.param.level);
                         });

}  // namespace
