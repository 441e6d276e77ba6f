// SPDX-License-Identifier: MIT
#pragma once

#include "model/playfield.h"

// Sizes and positions of the layouts, in sub-pixel units.
inline constexpr int kPel = 256;
inline constexpr int kPaddleX = 128 * kPel;  // 32768
inline constexpr int kPaddleY = 16 * kPel;   // 4096
inline constexpr int kBallHalf = 8 * kPel;   // 2048
inline constexpr int kFieldWidth = 65536;
inline constexpr int kFieldHeight = 98304;

// A level set up and parked, as the level start leaves it.
inline void startLevel(Playfield& field, int level) {
    field.setupLevel(level);
    field.parkBall();
}

// Puts the ball where it will be after its next move, flying with (vx, vy).
inline void aimBall(Playfield& field, int xAfterMove, int yAfterMove, int vx, int vy) {
    field.ball.x = xAfterMove - vx;
    field.ball.y = yAfterMove - vy;
    field.ball.vx = vx;
    field.ball.vy = vy;
}

// Destroys every block except `keep` (-1: all).
inline void clearBlocksExcept(Playfield& field, int keep = -1) {
    for (int i = 0; i < field.blockCount; ++i) {
        if (i != keep) field.blocks[i].life = 0;
    }
}
