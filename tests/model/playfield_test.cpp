// SPDX-License-Identifier: MIT
#include "model/playfield.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>

#include "tests/model/failing_allocation.h"
#include "tests/model/field_helpers.h"

namespace {

// Checks the state a Playfield holds before, during and after level setup, and what its queries
// make of it. Most tests call startLevel, which runs setupLevel and then parkBall, change fields
// directly and read them back through the queries. Positions are centres in units of 1/256 pel, so
// the drawing queries subtract half a size before shifting down. Other tests cover level numbers
// out of the usual range and a failed allocation of the blocks.
TEST(Playfield, FreshFieldHasNoLevel) {
    Playfield field;
    EXPECT_EQ(field.fieldWidth, 65536);
    EXPECT_EQ(field.fieldHeight, 98304);
    EXPECT_EQ(field.subpixelShift, 8);
    EXPECT_EQ(field.levelNumber, -1);
    EXPECT_EQ(field.blocks, nullptr);
    EXPECT_EQ(field.blockCount, 0);
    EXPECT_EQ(field.stepCounter, 0);
    EXPECT_EQ(field.stepPeriod, 0);
    EXPECT_EQ(field.ballsLeft, 0);
    EXPECT_EQ(field.levelFlag, 0);
    EXPECT_EQ(field.pushUp | field.pushDown | field.pushLeft | field.pushRight, 0);
    EXPECT_EQ(field.query(QueryBlocksLeft), 0);
    EXPECT_EQ(field.query(QueryBlockCount), 0);
    EXPECT_EQ(field.query(QueryBallMoving), 0);
}

TEST(Playfield, StepWithoutALevelChangesNothing) {
    Playfield field;
    field.pushRight = 512;
    field.ball.vx = 100;
    // step answers -1 with a level as well, so it is the untouched fields that prove nothing ran.
    EXPECT_EQ(field.step(), -1);
    EXPECT_EQ(field.paddle.x, 0);
    EXPECT_EQ(field.ball.x, 0);
    EXPECT_EQ(field.levelNumber, -1);
    EXPECT_EQ(field.ballsLeft, 0);
}

TEST(Playfield, QueriesReadTheState) {
    Playfield field;
    startLevel(field, 1);
    // Destroyed blocks keep their place in the array: the block count stays 32 while the blocks
    // left fall to 30.
    field.blocks[3].life = 0;
    field.blocks[20].life = 0;
    // Block 8 (row 1 of the striped wall) has life 2 and still counts once.
    ASSERT_EQ(field.blocks[8].life, 2);
    field.ball.life = 1;
    // The parked ball has vx 0, so this shows that a vertical speed alone counts as moving.
    field.ball.vy = -5;
    EXPECT_EQ(field.query(QueryBallsLeft), 1);
    EXPECT_EQ(field.query(QueryBlockCount), 32);
    EXPECT_EQ(field.query(QueryBlocksLeft), 30);
    EXPECT_EQ(field.query(QueryLevelFlag), 1);
    EXPECT_EQ(field.query(QueryBallMoving), 1);
    EXPECT_EQ(field.query(QueryBallLife), 1);
    // Selectors on either side of the known range answer 0.
    EXPECT_EQ(field.query(-1), 0);
    EXPECT_EQ(field.query(6), 0);
}

// A block whose getters answer other values than its fields hold, one value per getter, so that a
// query shows which getter it asked, and that it asked one instead of reading a field.
class TellingBlock : public Sprite {
public:
    int getX() override { return 100 * kPel; }
    int getY() override { return 200 * kPel; }
    int getWidth() override { return 20 * kPel; }
    int getHeight() override { return 10 * kPel; }
    int getLife() override { return 7; }
    int getExtraA() override { return 31; }
    int getExtraB() override { return 32; }
    int getExtraC() override { return 33; }
    int getExtraD() override { return 34; }
};
// A larger type would run over into the next block, and the array's stride would no longer fit it.
static_assert(sizeof(TellingBlock) == sizeof(Sprite), "it stands in the block array in a block's place");

// Kept: the block queries reach a block only through its virtual getters, and selectors 4 and 5
// both answer the height, as the old game's queries did.
TEST(Playfield, BlockAttributesGoThroughTheGetters) {
    Playfield field;
    startLevel(field, 1);
    // A copy of the block, kept so that the same one can be put back at the end. Block 9 lies in
    // row 1, a striped row, hence its life of 2.
    const Sprite plain = field.blocks[9];
    ASSERT_EQ(plain.life, 2);
    ASSERT_EQ(plain.width, 32 * kPel);
    new (&field.blocks[9]) TellingBlock;
    field.blocks[9].life = 0;  // the field says destroyed; the getter says 7

    const std::pair<BlockAttribute, int> expected[] = {
        {BlockAttribute::Life, 7},           {BlockAttribute::ExtraA, 31},
        {BlockAttribute::ExtraB, 32},        {BlockAttribute::Width, 20 * kPel},
        {BlockAttribute::Height, 10 * kPel}, {BlockAttribute::HeightAgain, 10 * kPel},
    };
    for (const auto& [which, value] : expected) {
        EXPECT_EQ(field.blockAttribute(9, which), value) << "selector " << static_cast<int>(which);
    }
    // Values outside the enumeration, as a cast could make them.
    EXPECT_EQ(field.blockAttribute(9, static_cast<BlockAttribute>(6)), 0);
    EXPECT_EQ(field.blockAttribute(9, static_cast<BlockAttribute>(-1)), 0);
    // The drawing queries and the count ask the getters too: (100 - 10) pels, (200 - 5) pels,
    // and a life of 7 counts as a block left, whatever its field says.
    EXPECT_EQ(field.blockLeftPx(9), 90);
    EXPECT_EQ(field.blockBottomPx(9), 195);
    // All 32 count as left, which could not be if the cleared life field of block 9 were read.
    EXPECT_EQ(field.query(QueryBlocksLeft), field.query(QueryBlockCount));

    // Puts an ordinary Sprite back into the slot before the field's life ends; its life of 2 comes
    // from the copy.
    new (&field.blocks[9]) Sprite(plain);
    EXPECT_EQ(field.blockAttribute(9, BlockAttribute::Life), 2);
}

TEST(Playfield, DrawingQueriesRoundTowardsMinusInfinity) {
    Playfield field;
    startLevel(field, 0);
    field.ball.x = 1000;  // (1000 - 2048) >> 8 = -1048 >> 8 = -5, not -4
    // The ball's lower edge is 255 units above the floor, the largest distance that still falls in
    // pel row 0.
    field.ball.y = 2048 + 255;
    EXPECT_EQ(field.ballLeftPx(), -5);
    EXPECT_EQ(field.ballBottomPx(), 0);
    EXPECT_EQ(field.paddleLeftPx(), 112);  // centre 128 pels, half width 16
    EXPECT_EQ(field.paddleBottomPx(), 0);
    // The half width is 4096, so the left edge is at -4097, one unit past -16 pels, and rounds
    // down to -17.
    field.paddle.x = -1;  // (-1 - 4096) >> 8 = -17
    EXPECT_EQ(field.paddleLeftPx(), -17);
    // Block 9: row 1, column 1 of the low wall, centre (48, 296) pels.
    EXPECT_EQ(field.blockLeftPx(9), 32);
    EXPECT_EQ(field.blockBottomPx(9), 288);
}

// A level number with the speeds and the wall it must produce. Levels are told apart by their
// remainder on division by 5: 5 and -5 build the same as 0, 6 as 1, 7 as 2 and 9 as 4.
struct LayoutCase {
    int level;
    int ballSpeed;
    int paddleSpeed;
    int topRowCentrePx;  // centre y of row 0
    bool striped;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, BuildsTheLevelsStartState) {
    const LayoutCase& c = GetParam();
    Playfield field;
    // These leftovers must be wiped by the setup; on a fresh field the checks for 0 and 1 would
    // show less.
    field.pushLeft = -9;
    field.pushUp = 9;
    field.stepCounter = 7;
    EXPECT_EQ(field.setupLevel(c.level), 0);

    EXPECT_EQ(field.levelNumber, c.level);
    EXPECT_EQ(field.ballsLeft, 1);
    EXPECT_EQ(field.blockCount, 32);
    ASSERT_NE(field.blocks, nullptr);
    EXPECT_EQ(field.ball.width, 4096);
    EXPECT_EQ(field.ball.height, 4096);
    EXPECT_EQ(field.ball.speed, c.ballSpeed);
    EXPECT_EQ(field.ball.life, 2);
    EXPECT_EQ(field.paddle.width, 8192);
    EXPECT_EQ(field.paddle.height, 8192);
    EXPECT_EQ(field.paddle.speed, c.paddleSpeed);
    EXPECT_EQ(field.paddle.life, 1);
    EXPECT_EQ(field.paddle.x, kPaddleX);
    EXPECT_EQ(field.paddle.y, kPaddleY);
    EXPECT_EQ(field.stepCounter, 1);
    EXPECT_EQ(field.stepPeriod, 1);
    EXPECT_EQ(field.levelFlag, 1);
    // The combined bits are 0 only when each of the four pushes is 0, negative ones included.
    EXPECT_EQ(field.pushUp | field.pushDown | field.pushLeft | field.pushRight, 0);

    int hits = 0;
    for (int i = 0; i < 32; ++i) {
        const Sprite& b = field.blocks[i];
        const int row = i / 8;
        const int column = i % 8;
        SCOPED_TRACE(i);
        EXPECT_EQ(b.width, 8192);
        EXPECT_EQ(b.height, 4096);
        EXPECT_EQ(b.speed, 0);
        // The columns fill the field exactly: the last centre is 16 + 32 * 7 = 240 pels, and half
        // a width of 16 brings its edge to 256 pels, or 65536 units.
        EXPECT_EQ(b.x, (16 + 32 * column) * kPel);
        EXPECT_EQ(b.y, (c.topRowCentrePx - 16 * row) * kPel);
        // Rows 1 and 3 of a striped wall take two hits, which gives 16 * 2 + 16 * 1 = 48 in all.
        EXPECT_EQ(b.life, c.striped && row % 2 == 1 ? 2 : 1);
        hits += b.life;
    }
    EXPECT_EQ(hits, c.striped ? 48 : 32);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Layout,
    testing::Values(LayoutCase{0, 512, 512, 312, false}, LayoutCase{3, 512, 512, 312, false},
                    LayoutCase{5, 512, 512, 312, false}, LayoutCase{-5, 512, 512, 312, false},
                    LayoutCase{1, 512, 362, 360, true}, LayoutCase{2, 512, 362, 360, true},
                    LayoutCase{6, 512, 362, 360, true}, LayoutCase{7, 512, 362, 360, true},
                    LayoutCase{4, 1024, 340, 360, false}, LayoutCase{9, 1024, 340, 360, false}),
    [](const testing::TestParamInfo<LayoutCase>& test) {
        const int level = test.param.level;
        return level < 0 ? "Minus" + std::to_string(-level) : "Level" + std::to_string(level);
    });

TEST(Playfield, SetupKeepsThePaddlesLastPosition) {
    Playfield field;
    field.paddle.x = 1000;
    field.paddle.y = 2000;
    field.paddle.vx = 33;
    field.setupLevel(2);
    // The paddle moves to its start position, but where it stood before is kept as the previous
    // one, and its speed vx is left alone.
    EXPECT_EQ(field.paddle.prevX, 1000);
    EXPECT_EQ(field.paddle.prevY, 2000);
    EXPECT_EQ(field.paddle.vx, 33);
}

TEST(Playfield, NextSetupReplacesTheBlocks) {
    Playfield field;
    startLevel(field, 0);
    // Every block of the first level is destroyed, so 32 blocks left after the next setup can only
    // be new ones.
    clearBlocksExcept(field);
    ASSERT_EQ(field.query(QueryBlocksLeft), 0);
    startLevel(field, 1);
    EXPECT_EQ(field.query(QueryBlocksLeft), 32);
    EXPECT_EQ(field.blocks[8].life, 2);
}

TEST(Playfield, NegativeLevelNotAMultipleOfFiveChangesNothing) {
    // In C++ a remainder takes the sign of the dividend: -9 % 5 is -4, which matches none of the
    // types 0 to 4, while -5 % 5 is 0.
    for (int level : {-1, -3, -9}) {
        Playfield field;
        EXPECT_EQ(field.setupLevel(level), 0);
        EXPECT_EQ(field.levelNumber, -1);
        EXPECT_EQ(field.blocks, nullptr);
        EXPECT_EQ(field.ballsLeft, 0);
        // A setup that ran would have made the ball's life 2.
        EXPECT_EQ(field.ball.life, 1);
    }
}

// A level number's kind is its remainder by 5, and the kind says how the paddle takes the
// steering; a negative number that is no multiple of 5 (-1 once the last ball is lost) has none.
TEST(Playfield, EachLevelNumberHasItsKindAndItsSteering) {
    struct Case {
        int level;
        LevelKind kind;
        Steering steering;
    };
    for (const Case& c :
         {Case{0, LevelKind::LowWall, Steering::Held}, Case{1, LevelKind::RoamingPaddle, Steering::Latched},
          Case{2, LevelKind::JumpingPaddle, Steering::LatchedSideways},
          Case{3, LevelKind::FallingBall, Steering::Held}, Case{4, LevelKind::FastBall, Steering::Held},
          Case{6, LevelKind::RoamingPaddle, Steering::Latched},
          Case{12, LevelKind::JumpingPaddle, Steering::LatchedSideways},
          Case{-5, LevelKind::LowWall, Steering::Held}, Case{-1, LevelKind::None, Steering::None},
          Case{-8, LevelKind::None, Steering::None}}) {
        EXPECT_EQ(levelKindOf(c.level), c.kind) << c.level;
        Playfield field;
        field.levelNumber = c.level;
        EXPECT_EQ(field.levelKind(), c.kind) << c.level;
        EXPECT_EQ(field.steering(), c.steering) << c.level;
    }
    // The kind follows the level as it is set up.
    Playfield field;
    EXPECT_EQ(field.steering(), Steering::None);
    field.setupLevel(7);
    EXPECT_EQ(field.levelKind(), LevelKind::JumpingPaddle);
}

TEST(Playfield, ParkBallStopsTheBallAndKeepsItsHistory) {
    Playfield field;
    field.setupLevel(0);
    field.ball.x = 500;
    field.ball.y = 600;
    field.ball.vx = 70;
    field.ball.vy = -80;
    // Position and speed move into the prev fields before they are cleared, so the ball's last
    // flight can still be read.
    field.parkBall();
    EXPECT_EQ(field.ball.prevX, 500);
    EXPECT_EQ(field.ball.prevY, 600);
    EXPECT_EQ(field.ball.prevVx, 70);
    EXPECT_EQ(field.ball.prevVy, -80);
    EXPECT_EQ(field.ball.x, 0);
    EXPECT_EQ(field.ball.y, 0);
    EXPECT_EQ(field.query(QueryBallMoving), 0);
}

TEST(Playfield, LevelWithoutMemoryForBlocksHasNone) {
    Playfield field;
    // A level with blocks comes first, so the failed setup must also drop the old array and its
    // count.
    startLevel(field, 0);
    // Armed directly before the setup. The check after it proves that the block allocation used up
    // the failure, and that the test did not pass on an ordinary setup.
    failNextNothrowArrayAllocation();
    field.setupLevel(1);
    EXPECT_FALSE(nothrowArrayFailurePending());
    EXPECT_EQ(field.blocks, nullptr);
    EXPECT_EQ(field.blockCount, 0);
    EXPECT_EQ(field.query(QueryBlocksLeft), 0);
    // The rest of the level is set up and plays.
    EXPECT_EQ(field.levelNumber, 1);
    EXPECT_EQ(field.paddle.speed, 362);
    field.parkBall();
    field.controlPaddle(ActionPress, CommandLaunch);
    // The ball flies and the paddle moves with no block array at all, so a step must not touch
    // blocks when the count is 0.
    for (int i = 0; i < 500; ++i) EXPECT_EQ(field.step(), -1);
    // A later setup that gets its memory is whole again.
    startLevel(field, 2);
    EXPECT_EQ(field.query(QueryBlocksLeft), 32);
}

}  // namespace
