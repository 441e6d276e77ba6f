// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "model/playfield.h"
#include "tests/model/field_helpers.h"

namespace {

// One step from the same state tells the four rules apart: the push up moves only the roaming
// paddle (type 1), gravity pulls only the hopping paddle (type 2: 0 - 362/8 = -45) and only the
// falling ball (type 3: 100 - 512/128 = 96).
struct RuleCase {
    int level;
    int paddleY;
    int paddleVy;
    int ballVy;
};

class StepRule : public testing::TestWithParam<RuleCase> {};

TEST_P(StepRule, FollowsTheLevelType) {
    const RuleCase& c = GetParam();
    Playfield field;
    startLevel(field, c.level);
    field.pushUp = 100;
    aimBall(field, 10000, 50000, 100, 100);
    EXPECT_EQ(field.step(), -1);
    EXPECT_EQ(field.paddle.y, c.paddleY);
    EXPECT_EQ(field.paddle.vy, c.paddleVy);
    EXPECT_EQ(field.ball.vy, c.ballVy);
    EXPECT_EQ(field.ball.y, 50000);
}

INSTANTIATE_TEST_SUITE_P(Levels, StepRule,
                         testing::Values(RuleCase{0, 4096, 0, 100}, RuleCase{1, 4196, 100, 100},
                                         RuleCase{2, 4096, -45, 100}, RuleCase{3, 4096, 0, 96},
                                         RuleCase{4, 4096, 0, 100}, RuleCase{5, 4096, 0, 100},
                                         RuleCase{8, 4096, 0, 96}, RuleCase{11, 4196, 100, 100}));

TEST(Step, ParkedBallOnlyMovesThePaddle) {
    for (int level : {0, 3, 4}) {
        Playfield field;
        startLevel(field, level);
        field.pushRight = 300;
        field.pushLeft = -100;
        EXPECT_EQ(field.step(), -1);
        EXPECT_EQ(field.paddle.x, kPaddleX + 200);
        EXPECT_EQ(field.ball.x, 0);
        EXPECT_EQ(field.ball.y, 0);
        EXPECT_EQ(field.ballsLeft, 1);
        EXPECT_EQ(field.levelNumber, level);
    }
}

// Kept: the old game's pacing test, which its own setup never lets skip a step.
TEST(Step, PausedWhileTheCounterIsBelowThePeriod) {
    Playfield field;
    startLevel(field, 0);
    field.pushRight = 512;
    field.stepCounter = 0;
    EXPECT_EQ(field.step(), -1);
    EXPECT_EQ(field.paddle.x, kPaddleX);
    field.stepCounter = 1;
    field.step();
    EXPECT_EQ(field.paddle.x, kPaddleX + 512);
}

TEST(Step, PaddleHeldAgainstTheRightEdgeIsPutBack) {
    for (int level : {0, 2, 3, 4}) {
        SCOPED_TRACE(level);
        Playfield field;
        startLevel(field, level);
        field.paddle.x = kFieldWidth - 4096;
        field.pushRight = field.paddle.speed;
        for (int i = 0; i < 3; ++i) {
            field.step();
            EXPECT_EQ(field.paddle.x, kFieldWidth - 4096);
            // In type 2 a hop's placement follows and records the clamped position instead.
            if (level != 2) {
                EXPECT_EQ(field.paddle.prevX, kFieldWidth - 4096 + field.paddle.speed);
            }
        }
    }
}

// Before the step the ball stands one move short of the point where it crosses an edge;
// after the bounce it stands against the edge and then moves one full step back.
struct EdgeCase {
    const char* name;
    int xAfterMove;
    int yAfterMove;
    int vx;
    int vy;
    int endX;
    int endY;
    int endVx;
    int endVy;
    int endLife;
};

class EdgeBounce : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeBounce, PutsTheBallBackAndReflects) {
    const EdgeCase& c = GetParam();
    Playfield field;
    startLevel(field, 0);
    aimBall(field, c.xAfterMove, c.yAfterMove, c.vx, c.vy);
    EXPECT_EQ(field.step(), -1);
    EXPECT_EQ(field.ball.x, c.endX);
    EXPECT_EQ(field.ball.y, c.endY);
    EXPECT_EQ(field.ball.vx, c.endVx);
    EXPECT_EQ(field.ball.vy, c.endVy);
    EXPECT_EQ(field.ball.life, c.endLife);
}

// Right: 300 past the edge after the move; placed at 65536 - 2048 = 63488, then one move of -600.
// Corner: right bounce to (63488, 96556) and a move to (62888, 97156), then the top bounce to
// (62888, 96256) and a move to (62288, 95656).
INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeBounce,
    testing::Values(EdgeCase{"Right", 63488 + 300, 50000, 600, 100, 63488 - 600, 50100, -600, 100, 2},
                    EdgeCase{"Left", 2048 - 300, 50000, -600, 100, 2048 + 600, 50100, 600, 100, 2},
                    EdgeCase{"Top", 10000, 96256 + 300, 100, 600, 10100, 96256 - 600, 100, -600, 2},
                    EdgeCase{"Bottom", 10000, 2048 - 300, 100, -600, 10100, 2048 + 600, 100, 600, 1},
                    EdgeCase{"Corner", 63488 + 300, 96256 + 300, 600, 600, 62288, 95656, -600, -600, 2}),
    [](const testing::TestParamInfo<EdgeCase>& test) { return test.param.name; });

TEST(Step, RightBounceRecordsThePlacement) {
    Playfield field;
    startLevel(field, 0);
    aimBall(field, 63488 + 300, 50000, 600, 100);
    field.step();
    EXPECT_EQ(field.ball.prevX, 63488);
}

TEST(Step, SecondBottomTouchLosesTheBallAndTheLevel) {
    Playfield field;
    startLevel(field, 0);
    aimBall(field, 10000, 2048 - 300, 100, -600);
    field.step();
    EXPECT_EQ(field.ball.life, 1);
    EXPECT_EQ(field.ballsLeft, 1);
    EXPECT_EQ(field.levelNumber, 0);

    aimBall(field, 10000, 2048 - 300, 100, -600);
    field.step();
    EXPECT_EQ(field.ball.life, 0);
    EXPECT_EQ(field.ballsLeft, 0);
    EXPECT_EQ(field.levelNumber, -1);
    EXPECT_EQ(field.query(QueryBallsLeft), 0);

    // Nothing moves any more until the next setup.
    const int x = field.ball.x;
    field.pushRight = 512;
    EXPECT_EQ(field.step(), -1);
    EXPECT_EQ(field.ball.x, x);
    EXPECT_EQ(field.paddle.x, kPaddleX);
    EXPECT_EQ(field.ballsLeft, 0);
}

TEST(Step, LosingStepStillReportsItsBlock) {
    // The bottom bounce leaves the ball at (10100, 2648), its top at 4696; block 5, moved to
    // (10100, 6744), has its bottom there: a bottom-side hit.
    Playfield field;
    startLevel(field, 0);
    field.blocks[5].setPosition(10100, 6744);
    field.ball.life = 1;
    aimBall(field, 10000, 2048 - 300, 100, -600);
    EXPECT_EQ(field.step(), 5);
    EXPECT_EQ(field.blocks[5].life, 0);
    EXPECT_EQ(field.ball.vy, -600);
    EXPECT_EQ(field.ballsLeft, 0);
    EXPECT_EQ(field.levelNumber, -1);
}

TEST(Step, PaddleContactAfterTheLastBottomTouchSavesTheBall) {
    // Bottom bounce to (27968, 2648): 4800 left of and 1448 below the paddle's centre, within the
    // 6144 of contact.
    Playfield field;
    startLevel(field, 0);
    field.ball.life = 1;
    aimBall(field, 27868, 2048 - 300, 100, -600);
    field.step();
    EXPECT_EQ(field.ball.life, 2);
    EXPECT_EQ(field.ballsLeft, 1);
    EXPECT_EQ(field.levelNumber, 0);
}

TEST(Step, PaddleSendsTheBallBackAtItsSpeed) {
    // Straight down onto the top of the paddle: back to where it was before the move (10512, out
    // of contact, no separation round), velocity (0, 511), one more move.
    for (int level : {0, 4}) {
        Playfield field;
        startLevel(field, level);
        aimBall(field, kPaddleX, 10000, 0, -512);
        field.ball.life = 1;
        field.step();
        EXPECT_EQ(field.ball.vx, 0);
        EXPECT_EQ(field.ball.vy, level == 4 ? 1023 : 511);
        EXPECT_EQ(field.ball.y, 10512 + field.ball.vy);
        EXPECT_EQ(field.ball.life, 2);
    }
}

TEST(Step, BlockTestsUseTheBallBeforeThePaddleBounce) {
    // After the move the ball stands at (28768, 8096), upper left of the paddle and moving straight
    // at its centre; block 0, moved to (34912, 8096), touches it with its left edge (28768 + 2048 =
    // 30816 = 34912 - 4096). The bounce sends the ball back up and left, away from the block, yet
    // the block is hit on its left side.
    Playfield field;
    startLevel(field, 0);
    field.blocks[0].setPosition(34912, 8096);
    aimBall(field, 28768, 8096, 300, -300);
    EXPECT_EQ(field.step(), 0);
    EXPECT_EQ(field.blocks[0].life, 0);
    EXPECT_LT(field.ball.x + kBallHalf, 30816);
    // The paddle gave (-362, 362); the left-side hit then turned vx.
    EXPECT_EQ(field.ball.vx, 362);
    EXPECT_EQ(field.ball.vy, 362);
}

// Block 27 of the low wall alone: row 3, column 3, centre (28672, 67584); left 24576, right 32768,
// bottom 65536, top 69632.
struct BlockCase {
    const char* name;
    int xAfterMove;
    int yAfterMove;
    int vx;
    int vy;
    int endVx;
    int endVy;
};

class BlockHit : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockHit, DamagesTheBlockAndReflectsOffItsSide) {
    const BlockCase& c = GetParam();
    Playfield field;
    startLevel(field, 0);
    clearBlocksExcept(field, 27);
    aimBall(field, c.xAfterMove, c.yAfterMove, c.vx, c.vy);
    EXPECT_EQ(field.step(), 27);
    EXPECT_EQ(field.blocks[27].life, 0);
    EXPECT_EQ(field.ball.vx, c.endVx);
    EXPECT_EQ(field.ball.vy, c.endVy);
    // A destroyed block does not push the ball back.
    EXPECT_EQ(field.ball.x, c.xAfterMove);
    EXPECT_EQ(field.ball.y, c.yAfterMove);
    EXPECT_EQ(field.query(QueryBlocksLeft), 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, BlockHit,
                         testing::Values(BlockCase{"Bottom", 28672, 65536 - 1000, 100, 300, 100, -300},
                                         BlockCase{"Top", 28672, 69632 + 1000, 100, -300, 100, 300},
                                         BlockCase{"Left", 24576 - 1000, 67584, 300, 100, -300, 100},
                                         BlockCase{"Right", 32768 + 1000, 67000, -300, 100, 300, 100},
                                         BlockCase{"LowerLeftCorner", 24576 - 1500, 65536 - 1500, 300, 300,
                                                   300, 300}),
                         [](const testing::TestParamInfo<BlockCase>& test) { return test.param.name; });

TEST(Step, TwoBlocksAtOnceCancelTheirReflections) {
    // The ball straddles the boundary (y 69632) between block 19 (row 2) and block 27 (row 3) of
    // column 3: it touches 27's top and 19's bottom, so vy is turned twice.
    Playfield field;
    startLevel(field, 0);
    aimBall(field, 28672, 69632 - 1000, 100, 300);
    EXPECT_EQ(field.step(), 27);
    EXPECT_EQ(field.blocks[19].life, 0);
    EXPECT_EQ(field.blocks[27].life, 0);
    EXPECT_EQ(field.ball.vx, 100);
    EXPECT_EQ(field.ball.vy, 300);
    EXPECT_EQ(field.query(QueryBlocksLeft), 30);
}

// Block 24 of the striped wall: row 3 (life 2), column 0, centre (4096, 79872), bottom 77824.
// After the move the ball sits 1024 under its bottom, touching it from below.
TEST(Step, SurvivingBlockPushesTheBallBackInTheHoppingLevel) {
    Playfield field;
    startLevel(field, 2);
    clearBlocksExcept(field, 24);
    field.blocks[24].life = 2;
    aimBall(field, 4096, 77824 - 1024, 100, 300);
    EXPECT_EQ(field.step(), 24);
    EXPECT_EQ(field.blocks[24].life, 1);
    EXPECT_EQ(field.ball.vy, -300);
    EXPECT_EQ(field.ball.x, 4096 - 100);
    EXPECT_EQ(field.ball.y, 77824 - 1024 - 300);
}

TEST(Step, SurvivingBlockLeavesTheBallInTheRoamingLevel) {
    Playfield field;
    startLevel(field, 1);
    clearBlocksExcept(field, 24);
    aimBall(field, 4096, 77824 - 1024, 100, 300);
    EXPECT_EQ(field.step(), 24);
    EXPECT_EQ(field.blocks[24].life, 1);
    EXPECT_EQ(field.ball.vy, -300);
    EXPECT_EQ(field.ball.x, 4096);
    EXPECT_EQ(field.ball.y, 77824 - 1024);
}

// The roaming paddle turns round at each edge; the blocks are cleared so that it can reach the top.
struct TurnCase {
    const char* name;
    int x;
    int y;
    int pushUp;
    int pushDown;
    int pushLeft;
    int pushRight;
    int endX;
    int endY;
    int endUp;
    int endDown;
    int endLeft;
    int endRight;
};

class RoamingTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(RoamingTurn, TurnsTheSteeringAwayFromTheEdge) {
    const TurnCase& c = GetParam();
    Playfield field;
    startLevel(field, 1);
    clearBlocksExcept(field);
    field.paddle.x = c.x;
    field.paddle.y = c.y;
    field.pushUp = c.pushUp;
    field.pushDown = c.pushDown;
    field.pushLeft = c.pushLeft;
    field.pushRight = c.pushRight;
    field.step();
    EXPECT_EQ(field.paddle.x, c.endX);
    EXPECT_EQ(field.paddle.y, c.endY);
    EXPECT_EQ(field.pushUp, c.endUp);
    EXPECT_EQ(field.pushDown, c.endDown);
    EXPECT_EQ(field.pushLeft, c.endLeft);
    EXPECT_EQ(field.pushRight, c.endRight);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, RoamingTurn,
    testing::Values(TurnCase{"Right", 61440, 40000, 0, 0, 0, 362, 61440, 40000, 0, 0, -362, 0},
                    TurnCase{"Left", 4096, 40000, 0, 0, -362, 0, 4096, 40000, 0, 0, 0, 362},
                    TurnCase{"Top", 30000, 94208, 362, 0, 0, 0, 30000, 94208, 0, -362, 0, 0},
                    TurnCase{"Bottom", 30000, 4096, 0, -362, 0, 0, 30000, 4096, 362, 0, 0, 0},
                    // Into the lower-left corner: both axes turn.
                    TurnCase{"Corner", 4096, 4096, 0, -362, -362, 0, 4096, 4096, 362, 0, 0, 362}),
    [](const testing::TestParamInfo<TurnCase>& test) { return test.param.name; });

TEST(Step, LiveBlocksStopTheRoamingPaddle) {
    // Block 24's bottom is at 77824; the paddle's top (73628 + 4096) is 100 below it, and the push
    // of 362 would take it 262 into the block. Its neighbours, which the paddle's sides touch, are gone.
    Playfield field;
    startLevel(field, 1);
    clearBlocksExcept(field, 24);
    field.paddle.x = 4096;
    field.paddle.y = 77824 - 4096 - 100;
    field.pushUp = 362;
    field.step();
    EXPECT_EQ(field.paddle.y, 77824 - 4096 - 100);
    EXPECT_EQ(field.blocks[24].life, 2);

    field.blocks[24].life = 0;
    field.step();
    EXPECT_EQ(field.paddle.y, 77824 - 4096 - 100 + 362);
}

TEST(Step, RoamingPaddleTakesOverTheBallsVelocity) {
    // Ball straight down onto the resting paddle; both go back, the paddle takes (0, -362), the
    // ball (0, 511), and both move once: ball 10362 + 511; the paddle's move stops at the floor.
    Playfield field;
    startLevel(field, 1);
    aimBall(field, kPaddleX, 10000, 0, -362);
    field.step();
    EXPECT_EQ(field.paddle.vx, 0);
    EXPECT_EQ(field.paddle.vy, -362);
    EXPECT_EQ(field.paddle.y, 4096);
    EXPECT_EQ(field.ball.vy, 511);
    EXPECT_EQ(field.ball.y, 10362 + 511);
    EXPECT_EQ(field.ball.life, 2);
}

// Arriving at (-511, 0) over the paddle's top, the ball is sent off at (-511, 0) again (theta =
// 3 pi, cos truncated to -511) while the paddle takes over (-511, 0): they would move together for
// ever. The paddle stops at the left edge and the ball at it too. 5000 above the paddle's centre the
// two have parted on the way (beyond 3570 to the paddle's left: 6144^2 - 5000^2 = 3570^2); 1000
// above they are still in reach at the edge, and only the loop's bound ends the separation.
class EqualVelocities : public testing::TestWithParam<int> {};

TEST_P(EqualVelocities, SeparationEndsAtTheEdge) {
    const int above = GetParam();
    Playfield field;
    startLevel(field, 1);
    aimBall(field, kPaddleX, 4096 + above, -511, 0);
    field.step();
    EXPECT_EQ(field.ball.vx, -511);
    EXPECT_EQ(field.paddle.vx, -511);
    EXPECT_EQ(field.paddle.x, 4096);
    EXPECT_EQ(field.paddle.y, 4096);
    EXPECT_EQ(field.ball.x, 0);
    EXPECT_EQ(field.ball.y, 4096 + above);
    EXPECT_EQ(field.ball.life, 2);
}

INSTANTIATE_TEST_SUITE_P(Step, EqualVelocities, testing::Values(5000, 1000));

TEST(Step, HoppingPaddleSpringsFromTheBottom) {
    // Step 1: standing on the bottom, gravity: 0 - 362/8 = -45. Step 2: it sinks 45, springs back at
    // 2 * 362 = 724. Then 45 less per step.
    Playfield field;
    startLevel(field, 2);
    const int expectedVy[] = {-45, 724, 679, 634, 589};
    const int expectedY[] = {4096, 4096, 4096 + 724, 4096 + 724 + 679, 4096 + 724 + 679 + 634};
    for (int i = 0; i < 5; ++i) {
        field.step();
        EXPECT_EQ(field.paddle.vy, expectedVy[i]) << "step " << i;
        EXPECT_EQ(field.paddle.y, expectedY[i]) << "step " << i;
    }
}

TEST(Step, BallFromAbovePushesTheHoppingPaddleDown) {
    // The paddle rests on the bottom; the ball arrives straight down at (0, -362). The paddle takes
    // over (0, -362); its move with it stops at the floor. The next step carries that velocity below
    // the edge (3734), from where it springs up at 724.
    Playfield field;
    startLevel(field, 2);
    aimBall(field, kPaddleX, 10000, 0, -362);
    field.step();
    EXPECT_EQ(field.paddle.vy, -362);
    EXPECT_EQ(field.paddle.y, 4096);
    EXPECT_EQ(field.ball.vy, 511);
    field.step();
    EXPECT_EQ(field.paddle.prevY, 4096 - 362);
    EXPECT_EQ(field.paddle.y, 4096);
    EXPECT_EQ(field.paddle.vy, 724);
}

TEST(Step, FallingBallIsRelaunchedFromTheBottom) {
    // vy = trunc(sqrt(1024^2 - 300^2)) = trunc(979.07) = 979; one move from y 2048.
    Playfield field;
    startLevel(field, 3);
    aimBall(field, 10000, 2048 - 300, 300, -600);
    field.step();
    EXPECT_EQ(field.ball.vx, 300);
    EXPECT_EQ(field.ball.vy, 979);
    EXPECT_EQ(field.ball.y, 2048 + 979);
    EXPECT_EQ(field.ball.life, 1);
}

// Kept: the old game's lost gravity on a wall bounce.
TEST(Step, FallingBallLosesGravityOnASideBounce) {
    Playfield field;
    startLevel(field, 3);
    aimBall(field, 63488 + 300, 50000, 600, 100);
    field.step();
    EXPECT_EQ(field.ball.vx, -600);
    EXPECT_EQ(field.ball.vy, 100);
}

TEST(Step, FallingBallLeavesThePaddleUpwardsAtTwiceItsSpeed) {
    // Gravity makes the arrival (0, -516); the bounce gives vx 0, so vy = sqrt(1024^2) = 1024.
    Playfield field;
    startLevel(field, 3);
    aimBall(field, kPaddleX, 10000, 0, -512);
    field.step();
    EXPECT_EQ(field.ball.vx, 0);
    EXPECT_EQ(field.ball.vy, 1024);
    EXPECT_EQ(field.ball.y, 10512 + 1024);
    EXPECT_EQ(field.ball.life, 2);
}

// States met by random play in which one step used to end with a body outside the field: a ball
// pinched between the paddle and a wall or the floor, pushed through it by the separation; a
// roaming paddle put back past the edge by a live block's restore; a paddle carried out by the
// ball's velocity. Every move of the separation stops at the edges, and the step ends with the
// paddle's box and the ball's centre inside.
struct InFieldCase {
    const char* name;
    int level;
    int ballX, ballY, ballVx, ballVy;
    int paddleX, paddleY, paddleVx, paddleVy;
    int pushLeft, pushRight, pushUp, pushDown;
    bool paddleContact;
};

class BodiesInField : public testing::TestWithParam<InFieldCase> {};

TEST_P(BodiesInField, AtTheEndOfTheStep) {
    const InFieldCase& c = GetParam();
    Playfield field;
    startLevel(field, c.level);
    field.ball.x = c.ballX;
    field.ball.y = c.ballY;
    field.ball.vx = c.ballVx;
    field.ball.vy = c.ballVy;
    field.paddle.x = c.paddleX;
    field.paddle.y = c.paddleY;
    field.paddle.vx = c.paddleVx;
    field.paddle.vy = c.paddleVy;
    field.pushLeft = c.pushLeft;
    field.pushRight = c.pushRight;
    field.pushUp = c.pushUp;
    field.pushDown = c.pushDown;
    field.ball.life = 1;
    field.step();
    const Sprite& ball = field.ball;
    const Sprite& paddle = field.paddle;
    EXPECT_GE(ball.x, 0);
    EXPECT_LE(ball.x, kFieldWidth);
    EXPECT_GE(ball.y, 0);
    EXPECT_LE(ball.y, kFieldHeight);
    EXPECT_GE(paddle.x - paddle.width / 2, 0);
    EXPECT_LE(paddle.x + paddle.width / 2, kFieldWidth);
    EXPECT_GE(paddle.y - paddle.height / 2, 0);
    EXPECT_LE(paddle.y + paddle.height / 2, kFieldHeight);
    // The contact still renews the ball's allowance.
    EXPECT_EQ(ball.life, c.paddleContact ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Edges, BodiesInField,
                         testing::Values(InFieldCase{"BallPinchedAgainstTheLeftWall", 0, 56, 4020, -498, 116,
                                                     7168, 4096, -512, 0, -512, 0, 512, -512, true},
                                         InFieldCase{"BallPinchedAgainstTheFloor", 0, 27750, 5668, -362, -362,
                                                     33792, 4096, -512, 0, -512, 0, 0, 0, true},
                                         InFieldCase{"FastBallPinchedAgainstTheFloor", 4, 17548, 5506, -296,
                                                     -980, 23588, 4096, -340, 0, -340, 0, 340, 0, true},
                                         InFieldCase{"RoamingPaddleRestoredAtABlock", 1, 30781, 49448, 487,
                                                     -156, 61440, 73675, -362, 362, 0, 362, 362, 0, false},
                                         InFieldCase{"RoamingPaddleCarriedOut", 1, 16890, 29788, -362, 362,
                                                     21184, 34142, 362, -362, -362, 0, 0, -362, true},
                                         InFieldCase{"HoppingPaddlePushedThroughTheFloor", 2, 34628, 4478,
                                                     362, -362, 41020, 4096, -362, 724, -362, 0, 0, 0, true}),
                         [](const testing::TestParamInfo<InFieldCase>& test) { return test.param.name; });

}  // namespace
