// SPDX-License-Identifier: MIT
// Plays each of the five level types without a display: launch at once, then keep the paddle under
// the ball. One line per level type: steps run, blocks left, cleared or not and why.
#include <cstdio>

#include "model/playfield.h"

namespace {

constexpr int kStepLimit = 200000;  // 50000 timer ticks, over half an hour of play

// Horizontal direction that brings the paddle under the ball: -1, 0 or 1. A dead band of a quarter
// paddle keeps a held key from flickering.
int wantedDirection(const Playfield& field) {
    const int band = field.paddle.width / 8;
    if (field.ball.x > field.paddle.x + band) return 1;
    if (field.ball.x < field.paddle.x - band) return -1;
    return 0;
}

void press(Playfield& field, int command) {
    field.controlPaddle(ActionPress, command);
}
void release(Playfield& field, int command) {
    field.controlPaddle(ActionRelease, command);
}

int commandFor(int direction) {
    return direction > 0 ? CommandRight : CommandLeft;
}

// Held steering (types 0, 3, 4): a key is down exactly while the paddle should move that way.
void steerHeld(Playfield& field, int& held) {
    const int wanted = wantedDirection(field);
    if (wanted == held) return;
    if (held != 0) release(field, commandFor(held));
    if (wanted != 0) press(field, commandFor(wanted));
    held = wanted;
}

// Latched steering (types 1, 2): the paddle always moves sideways; turn it when the ball is on the
// other side. In type 1 the paddle also roams vertically: keep sending it down to the bottom edge.
void steerLatched(Playfield& field, bool roams) {
    const int wanted = wantedDirection(field);
    const int moving = field.pushRight != 0 ? 1 : (field.pushLeft != 0 ? -1 : 0);
    if (wanted != 0 && wanted != moving) {
        press(field, commandFor(wanted));
        release(field, commandFor(wanted));
    }
    if (roams && field.pushDown == 0) {
        press(field, CommandDown);
        release(field, CommandDown);
    }
}

void play(int level) {
    Playfield field;
    field.setupLevel(level);
    field.parkBall();
    press(field, CommandLaunch);
    release(field, CommandLaunch);

    const int type = level % 5;
    int held = 0;
    int steps = 0;
    const char* outcome = "step limit reached";
    while (steps < kStepLimit) {
        if (type == 1 || type == 2) {
            steerLatched(field, type == 1);
        } else {
            steerHeld(field, held);
        }
        field.step();
        ++steps;
        if (field.query(QueryBlocksLeft) == 0) {
            outcome = "cleared";
            break;
        }
        if (field.query(QueryBallsLeft) <= 0) {
            outcome = "not cleared: ball lost";
            break;
        }
    }
    if (steps == kStepLimit && field.query(QueryBlocksLeft) != 0) outcome = "not cleared: step limit reached";
    std::printf("level type %d: %6d steps, %2d of %d blocks left, %s\n", type, steps,
                field.query(QueryBlocksLeft), field.query(QueryBlockCount), outcome);
}

}  // namespace

int main() {
    for (int level = 0; level < 5; ++level) play(level);
    return 0;
}
