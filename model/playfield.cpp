// SPDX-License-Identifier: MIT
#include "model/playfield.h"

// Holds the state of a level, answers questions about it and advances it one step at a time. The
// level number picks a row of a rule table, and that row supplies the layout, the step rule and
// the steering. A new playfield has level number -1, so stepping returns -1 and steering is
// dropped until a level is set up. Losing the last ball puts the number back to -1, which stops
// the level the same way.
Playfield::Playfield()
    : fieldWidth(65536),
      fieldHeight(384 << 8),
      subpixelShift(8),
      blockCount(0),
      stepCounter(0),
      stepPeriod(0),
      ballsLeft(0),
      levelNumber(-1),
      levelFlag(0),
      pushUp(0),
      pushDown(0),
      pushLeft(0),
      pushRight(0),
      paddle(),
      ball(),
      blocks(nullptr) {}

Playfield::~Playfield() {
    delete[] blocks;
}

int Playfield::query(int selector) {
    switch (selector) {
        case QueryBallsLeft:
            return ballsLeft;
        case QueryBlockCount:
            return blockCount;
        case QueryBlocksLeft: {
            int left = 0;
            for (int i = 0; i < blockCount; ++i) {
                if (blocks[i].getLife() != 0) ++left;
            }
            return left;
        }
        case QueryLevelFlag:
            return levelFlag;
        case QueryBallMoving:
            return ball.vx != 0 || ball.vy != 0 ? 1 : 0;
        case QueryBallLife:
            return ball.life;
        default:
            return 0;
    }
}

// Positions are centres in fixed point, so half the size comes off before the shift. A 16 pel ball
// centred at 32768 gives (32768 - 2048) >> 8 = 120.
int Playfield::ballLeftPx() {
    return (ball.x - ball.width / 2) >> subpixelShift;
}
int Playfield::ballBottomPx() {
    return (ball.y - ball.height / 2) >> subpixelShift;
}
int Playfield::paddleLeftPx() {
    return (paddle.x - paddle.width / 2) >> subpixelShift;
}
int Playfield::paddleBottomPx() {
    return (paddle.y - paddle.height / 2) >> subpixelShift;
}
// i must be below blockCount; there are no blocks before the first setup.
int Playfield::blockLeftPx(int i) {
    return (blocks[i].getX() - blocks[i].getWidth() / 2) >> subpixelShift;
}
int Playfield::blockBottomPx(int i) {
    return (blocks[i].getY() - blocks[i].getHeight() / 2) >> subpixelShift;
}

int Playfield::blockAttribute(int i, BlockAttribute which) {
    switch (which) {
        case BlockAttribute::Life:
            return blocks[i].getLife();
        case BlockAttribute::ExtraA:
            return blocks[i].getExtraA();
        case BlockAttribute::ExtraB:
            return blocks[i].getExtraB();
        case BlockAttribute::Width:
            return blocks[i].getWidth();
        // Kept: 4 and 5 both answer the height, as the old game's selectors did.
        case BlockAttribute::Height:
        case BlockAttribute::HeightAgain:
            return blocks[i].getHeight();
    }
    return 0;
}

// 7 gives 2, JumpingPaddle, and -3 gives None, but -5 has remainder 0 and gives LowWall. A kind
// other than None therefore does not prove that the number is positive.
LevelKind levelKindOf(int levelNumber) {
    const int remainder = levelNumber % 5;
    return remainder < 0 ? LevelKind::None : static_cast<LevelKind>(remainder);
}

const Playfield::KindRules* Playfield::rulesOf(int number) {
    // Indexed by the value of LevelKind, so the rows must stay in the order of that enum, 0 to 4.
    static constexpr KindRules rules[] = {
        {&Playfield::setupLowWall, &Playfield::stepClassic, Steering::Held},
        {&Playfield::setupStripedWall, &Playfield::stepRoamingPaddle, Steering::Latched},
        {&Playfield::setupStripedWall, &Playfield::stepJumpingPaddle, Steering::LatchedSideways},
        {&Playfield::setupLowWall, &Playfield::stepFallingBall, Steering::Held},
        {&Playfield::setupFastBall, &Playfield::stepClassic, Steering::Held},
    };
    const LevelKind kind = levelKindOf(number);
    return kind == LevelKind::None ? nullptr : &rules[static_cast<int>(kind)];
}

Steering Playfield::steering() const {
    const KindRules* rules = rulesOf(levelNumber);
    return rules != nullptr ? rules->steering : Steering::None;
}

int Playfield::step() {
    // The second test also keeps rulesOf from returning null below, as a number from 0 up has a
    // kind.
    if (ball.life <= 0 || levelNumber < 0) return -1;
    const int result = (this->*rulesOf(levelNumber)->step)();
    // Runs once per lost ball, because the next call returns early while life is 0 or less. The
    // layout grants one ball, so the first loss takes ballsLeft from 1 to 0 and ends the level.
    if (ball.life <= 0) --ballsLeft;
    // Checked after every step, lost ball or not.
    if (ballsLeft <= 0) levelNumber = -1;
    return result;
}
