// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "model/playfield.h"
#include "tests/model/field_helpers.h"

namespace {

// Up and right are positive or 0, down and left negative or 0, so opposite pushes of equal size
// cancel when added.
struct Pushes {
    int up;
    int down;
    int left;
    int right;
};

// The inputs go in order to one fresh field, and only the state after the last of them is
// compared.
struct SteerCase {
    const char* name;
    int level;
    std::vector<std::pair<int, int>> input;  // (action, command)
    Pushes expected;
};

class Steering : public testing::TestWithParam<SteerCase> {};

// Each call must return 0, also for an action or command that is dropped, so the return value
// doesn't tell whether anything changed.
TEST_P(Steering, SetsThePushFieldsTheWayOfTheLevelType) {
    const SteerCase& c = GetParam();
    Playfield field;
    startLevel(field, c.level);
    for (const auto& [action, command] : c.input) EXPECT_EQ(field.controlPaddle(action, command), 0);
    EXPECT_EQ(field.pushUp, c.expected.up);
    EXPECT_EQ(field.pushDown, c.expected.down);
    EXPECT_EQ(field.pushLeft, c.expected.left);
    EXPECT_EQ(field.pushRight, c.expected.right);
}

constexpr int P = ActionPress;
constexpr int R = ActionRelease;

// In level 0 a release clears its own field. In level 1 a push outlives its release until the
// opposite command replaces it, and the two axes don't touch each other. Level 2 mixes both: left
// and right stay set, up and down last only while held.
INSTANTIATE_TEST_SUITE_P(
    Cases, Steering,
    testing::Values(
        SteerCase{"HeldRightPressed", 0, {{P, CommandRight}}, {0, 0, 0, 512}},
        SteerCase{"HeldRightReleased", 0, {{P, CommandRight}, {R, CommandRight}}, {0, 0, 0, 0}},
        // Both held: the fields are independent (and sum to 0 in the step); releasing one keeps the other.
        SteerCase{"HeldBoth", 0, {{P, CommandLeft}, {P, CommandRight}}, {0, 0, -512, 512}},
        SteerCase{"HeldBothOneReleased",
                  0,
                  {{P, CommandLeft}, {P, CommandRight}, {R, CommandRight}},
                  {0, 0, -512, 0}},
        SteerCase{"HeldUpAndDown", 3, {{P, CommandUp}, {P, CommandDown}}, {512, -512, 0, 0}},
        SteerCase{"HeldFastBallSpeed", 4, {{P, CommandLeft}}, {0, 0, -340, 0}},
        SteerCase{"LatchedTapRight", 1, {{P, CommandRight}, {R, CommandRight}}, {0, 0, 0, 362}},
        SteerCase{
            "LatchedOpposite", 1, {{P, CommandRight}, {R, CommandRight}, {P, CommandLeft}}, {0, 0, -362, 0}},
        SteerCase{"LatchedVertical", 1, {{P, CommandUp}, {R, CommandUp}, {P, CommandDown}}, {0, -362, 0, 0}},
        SteerCase{"LatchedAxesApart", 1, {{P, CommandUp}, {P, CommandLeft}}, {362, 0, -362, 0}},
        SteerCase{"SidewaysTapLeft", 2, {{P, CommandLeft}, {R, CommandLeft}}, {0, 0, -362, 0}},
        SteerCase{"SidewaysTapUp", 2, {{P, CommandUp}, {R, CommandUp}}, {0, 0, 0, 0}},
        SteerCase{"SidewaysHeldUp", 2, {{P, CommandUp}}, {362, 0, 0, 0}},
        SteerCase{"SidewaysOpposite", 2, {{P, CommandLeft}, {P, CommandRight}}, {0, 0, 0, 362}},
        SteerCase{"UnknownActionDropped", 0, {{0, CommandRight}, {3, CommandRight}}, {0, 0, 0, 0}},
        SteerCase{"UnknownCommandDropped", 1, {{P, 'x'}, {P, 0}, {R, 'R'}}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<SteerCase>& test) { return test.param.name; });

// The speed is set by hand so that a push would show as non-zero: the 0 then comes from the
// missing level and not from a paddle without speed.
TEST(Control, NothingWithoutALevel) {
    Playfield field;
    field.paddle.speed = 512;
    field.controlPaddle(ActionPress, CommandRight);
    field.controlPaddle(ActionPress, CommandLaunch);
    EXPECT_EQ(field.pushRight, 0);
    EXPECT_EQ(field.query(QueryBallMoving), 0);
}

TEST(Control, LaunchPutsTheBallOnThePaddle) {
    // trunc(512 cos 0.785398175) = trunc(362.04) = 362, and the same for sin; 1024 gives 724.
    // The centre goes (16 + 32) / 2 = 24 pels, 6144 units, above the paddle's.
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        Playfield field;
        startLevel(field, level);
        // The ball's x is compared with this value, so the launch must take the paddle's position
        // at that moment.
        field.paddle.x = 20000;
        field.controlPaddle(ActionPress, CommandLaunch);
        const int v = level == 4 ? 724 : 362;
        EXPECT_EQ(field.ball.vx, v);
        EXPECT_EQ(field.ball.vy, v);
        EXPECT_EQ(field.ball.x, 20000);
        // 6144 units for 24 pels makes 256 units to the pel.
        EXPECT_EQ(field.ball.y, kPaddleY + 6144);
        EXPECT_EQ(field.ball.prevX, 0);
        EXPECT_EQ(field.ball.prevY, 0);
        EXPECT_EQ(field.ball.prevVx, 0);
        EXPECT_EQ(field.ball.prevVy, 0);
        // The release of the same key finds the ball moving.
        field.paddle.x = 30000;
        // With the paddle moved to 30000, a second launch would carry the ball there; x staying at
        // 20000 shows that the release did nothing.
        field.controlPaddle(ActionRelease, CommandLaunch);
        EXPECT_EQ(field.ball.x, 20000);
    }
}

// Up and right are pressed first so that both fields hold 362 before the launch. The zeros at the
// end therefore prove that the launch clears them as well as setting down and left.
TEST(Control, LaunchInTheRoamingLevelSendsThePaddleDownLeft) {
    Playfield field;
    startLevel(field, 1);
    field.controlPaddle(ActionPress, CommandUp);
    field.controlPaddle(ActionPress, CommandRight);
    field.controlPaddle(ActionPress, CommandLaunch);
    EXPECT_EQ(field.pushDown, -362);
    EXPECT_EQ(field.pushLeft, -362);
    EXPECT_EQ(field.pushUp, 0);
    EXPECT_EQ(field.pushRight, 0);
}

// The ball is expected at 30100, not 30000: the aimed x less one step of vx, 30000 - (-100).
TEST(Control, LaunchWhileTheBallMovesChangesNothing) {
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        Playfield field;
        startLevel(field, level);
        aimBall(field, 30000, 50000, -100, 200);
        // Small, distinct marks that steering doesn't produce in the cases above. In level 1 a
        // launch that took effect would clear them.
        field.pushUp = 1;
        field.pushRight = 2;
        field.controlPaddle(ActionPress, CommandLaunch);
        field.controlPaddle(ActionRelease, CommandLaunch);
        EXPECT_EQ(field.ball.x, 30100);
        EXPECT_EQ(field.ball.vx, -100);
        EXPECT_EQ(field.ball.vy, 200);
        EXPECT_EQ(field.pushUp, 1);
        EXPECT_EQ(field.pushDown, 0);
        EXPECT_EQ(field.pushLeft, 0);
        EXPECT_EQ(field.pushRight, 2);
    }
}

// fastForward counts its steps in the paddle's position: a push of 1 moves it one unit per step.
class FastForward : public testing::Test {
protected:
    // The push is written straight into the field, because controlPaddle would set one of the
    // paddle's full speed and the position would no longer equal the step count.
    void SetUp() override {
        startLevel(field, 0);
        clearBlocksExcept(field);
        field.pushRight = 1;
    }
    // Holds only while the paddle starts at kPaddleX and moves freely to the right; the longest
    // run here takes it 10000 units.
    int stepsRun() const { return field.paddle.x - kPaddleX; }
    Playfield field;
};

// A ball that hasn't been launched gives no descent to wait for, so the run ends at a fixed count.
TEST_F(FastForward, ParkedBallRunsOneHundredSteps) {
    field.fastForward();
    EXPECT_EQ(stepsRun(), 100);
}

TEST_F(FastForward, FallingBallStopsInTheLowestQuarter) {
    // Low line 98304 / 4 = 24576; from 30000 at -100 per step the ball first reaches it after
    // 55 steps (y 24500).
    field.ball.x = 10000;
    // After 54 steps the ball is at 24600, still above the line at 24576, so the 55th is needed.
    field.ball.y = 30000;
    field.ball.vy = -100;
    field.fastForward();
    EXPECT_EQ(stepsRun(), 55);
    EXPECT_EQ(field.ball.y, 24500);
}

TEST_F(FastForward, RisingBallComesDownFirst) {
    // From 20000 at +100: after 763 steps it would stand at 96300, above 98304 - 2048 = 96256, so it
    // is put at 96256 and moves to 96156 falling; 716 more steps bring it to 24556: 1479 in all.
    field.ball.x = 10000;
    // After 762 steps the ball is at 96200, still under the upper bound of 96256; the next step is
    // the one that turns it.
    field.ball.y = 20000;
    field.ball.vy = 100;
    field.fastForward();
    // The 715th falling step leaves the ball at 24656, above 24576, so one more is run.
    EXPECT_EQ(stepsRun(), 1479);
    EXPECT_EQ(field.ball.y, 24556);
    // The turn at the top changes only the sign of vy, not its size.
    EXPECT_EQ(field.ball.vy, -100);
}

TEST_F(FastForward, BallThatNeverComesDownStopsAfterTenThousandSteps) {
    // Flying level between the side walls, above the low line and below the wall.
    field.ball.x = 10000;
    // Between the low line at 24576 and the upper bound at 96256, so neither the stop nor the turn
    // is reached.
    field.ball.y = 50000;
    // Only the sideways speed is set, so y stays at 50000 and the step limit alone ends the run.
    field.ball.vx = 512;
    field.fastForward();
    EXPECT_EQ(stepsRun(), 10000);
    EXPECT_EQ(field.ball.y, 50000);
}

// The ball is placed above the low line, where a run would have a descent to wait for; without a
// level it must stay put, and levelNumber must keep its -1.
TEST(FastForwardWithoutALevel, ChangesNothing) {
    Playfield field;
    field.ball.y = 50000;
    field.fastForward();
    EXPECT_EQ(field.ball.y, 50000);
    EXPECT_EQ(field.levelNumber, -1);
}

}  // namespace
