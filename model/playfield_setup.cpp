// SPDX-License-Identifier: MIT
#include <new>

#include "model/playfield.h"

int Playfield::setupLevel(int number) {
    const KindRules* rules = rulesOf(number);
    return rules != nullptr ? (this->*rules->setup)(number) : 0;
}

int Playfield::setupLowWall(int number) {
    return layOut(number, 512, 512, 4, false);
}

int Playfield::setupStripedWall(int number) {
    return layOut(number, 512, 362, 1, true);
}

int Playfield::setupFastBall(int number) {
    return layOut(number, 1024, 340, 1, false);
}

// rowsAboveWall: free block heights between the top edge and the top row. A striped wall alternates
// rows of one and two hits, starting with one at the top.
int Playfield::layOut(int number, int ballSpeed, int paddleSpeed, int rowsAboveWall, bool striped) {
    levelNumber = number;
    ballsLeft = 1;
    blockCount = 32;
    delete[] blocks;
    blocks = new (std::nothrow) Sprite[blockCount];
    // Without memory for the blocks the level has none.
    if (blocks == nullptr) blockCount = 0;

    ball.width = ball.height = 16 << subpixelShift;
    ball.speed = ballSpeed;
    ball.life = 2;

    paddle.width = paddle.height = 32 << subpixelShift;
    paddle.speed = paddleSpeed;
    paddle.life = 1;
    paddle.prevX = paddle.x;
    paddle.prevY = paddle.y;
    paddle.x = (paddle.width * 8) / 2;
    paddle.y = paddle.height / 2;

    for (int i = 0; i < blockCount; ++i) {
        Sprite& block = blocks[i];
        block.setSize(32 << subpixelShift, 16 << subpixelShift);
        block.setSpeed(0);
        const int w = block.getWidth();
        const int h = block.getHeight();
        block.setPosition(w * (i % 8) + w / 2, fieldHeight - (i / 8) * h - rowsAboveWall * h - h / 2);
        block.setLife(striped ? (i / 8) % 2 + 1 : 1);
    }

    // Kept: the old game's pacing fields, never anything but 1, so the pacing test skips no step.
    stepCounter = 1;
    stepPeriod = 1;
    levelFlag = 1;
    pushRight = pushLeft = pushDown = pushUp = 0;
    return 0;
}

void Playfield::parkBall() {
    ball.prevVx = ball.vx;
    ball.prevVy = ball.vy;
    ball.vx = ball.vy = 0;
    ball.prevX = ball.x;
    ball.prevY = ball.y;
    ball.x = ball.y = 0;
}
