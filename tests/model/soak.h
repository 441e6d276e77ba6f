// SPDX-License-Identifier: MIT
#pragma once

// Plays one level type with random steering and counts the steps that end with a body outside the
// field: the paddle's box, the paddle's centre or the ball's centre beyond an edge. A lost ball or
// a cleared level sets the level up again. Shared by the bounded model test and the long soak.

#include <algorithm>
#include <cstdint>

#include "model/playfield.h"

struct SoakCounts {
    long long steps = 0;
    long long paddleBoxOutside = 0;  // step ends with the paddle's box beyond an edge
    long long paddleCentreOutside = 0;
    long long ballCentreOutside = 0;
    int paddleWorst = 0;       // farthest the paddle's box reached beyond an edge, in units
    int ballWorst = 0;         // farthest the ball's centre reached beyond an edge, in units
    long long longestRun = 0;  // most step ends in a row with a body outside
    // The first offending step end, to show what went wrong.
    long long firstStep = -1;
    int firstBallX = 0, firstBallY = 0, firstBallVx = 0, firstBallVy = 0;
    int firstPaddleX = 0, firstPaddleY = 0;
};

namespace soak_detail {

// How far a span [low, high] reaches beyond [0, limit]; 0 when it lies inside.
inline int beyond(int low, int high, int limit) {
    return std::max({0, -low, high - limit});
}

}  // namespace soak_detail

// xorshift64*: the same sequence on every machine.
class SoakRandom {
public:
    explicit SoakRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }

private:
    uint64_t state_;
};

// About one key transition in eight steps: any of the five commands, pressed or released.
inline SoakCounts soakLevel(int level, uint64_t seed, long long steps) {
    using soak_detail::beyond;
    static constexpr int kCommands[] = {CommandDown, CommandLeft, CommandRight, CommandLaunch, CommandUp};
    SoakRandom random(seed);
    Playfield field;
    field.setupLevel(level);
    field.parkBall();
    SoakCounts counts;
    long long run = 0;
    for (long long n = 0; n < steps; ++n) {
        const uint32_t r = random.next();
        if ((r & 7) == 0) {
            field.controlPaddle((r >> 3) & 1 ? ActionPress : ActionRelease, kCommands[(r >> 4) % 5]);
        }
        field.step();
        ++counts.steps;

        const Sprite& p = field.paddle;
        const Sprite& b = field.ball;
        const int pLeft = p.x - p.width / 2;
        const int pBottom = p.y - p.height / 2;
        const int paddleOut = std::max(beyond(pLeft, pLeft + p.width, field.fieldWidth),
                                       beyond(pBottom, pBottom + p.height, field.fieldHeight));
        const bool paddleCentreOut =
            beyond(p.x, p.x, field.fieldWidth) + beyond(p.y, p.y, field.fieldHeight) > 0;
        const int ballOut = std::max(beyond(b.x, b.x, field.fieldWidth), beyond(b.y, b.y, field.fieldHeight));
        if (paddleOut > 0) ++counts.paddleBoxOutside;
        if (paddleCentreOut) ++counts.paddleCentreOutside;
        if (ballOut > 0) ++counts.ballCentreOutside;
        counts.paddleWorst = std::max(counts.paddleWorst, paddleOut);
        counts.ballWorst = std::max(counts.ballWorst, ballOut);
        if (paddleOut > 0 || ballOut > 0) {
            if (counts.firstStep < 0) {
                counts.firstStep = n;
                counts.firstBallX = b.x;
                counts.firstBallY = b.y;
                counts.firstBallVx = b.vx;
                counts.firstBallVy = b.vy;
                counts.firstPaddleX = p.x;
                counts.firstPaddleY = p.y;
            }
            counts.longestRun = std::max(counts.longestRun, ++run);
        } else {
            run = 0;
        }

        if (field.query(QueryBallsLeft) <= 0 || field.query(QueryBlocksLeft) == 0) {
            field.setupLevel(level);
            field.parkBall();
        }
    }
    return counts;
}
