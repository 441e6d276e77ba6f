// SPDX-License-Identifier: MIT
#include "model/sprite.h"

#include <gtest/gtest.h>

namespace {

// Kept: the old record's tag and spare fields, which nothing uses.
TEST(Sprite, ConstructorClearsAllButTagAndLife) {
    Sprite s;
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.vx, 0);
    EXPECT_EQ(s.vy, 0);
    EXPECT_EQ(s.prevX, 0);
    EXPECT_EQ(s.prevY, 0);
    EXPECT_EQ(s.prevVx, 0);
    EXPECT_EQ(s.prevVy, 0);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.tag, 1);
    EXPECT_EQ(s.life, 1);
    EXPECT_EQ(s.extraA, 0);
    EXPECT_EQ(s.extraB, 0);
    EXPECT_EQ(s.extraC, 0);
    EXPECT_EQ(s.extraD, 0);
}

TEST(Sprite, SettersKeepThePreviousValuesApart) {
    Sprite s;
    s.setPosition(10, 20);
    s.setVelocity(3, 4);
    s.setPosition(30, 40);
    EXPECT_EQ(s.getX(), 30);
    EXPECT_EQ(s.getY(), 40);
    EXPECT_EQ(s.getPrevX(), 10);
    EXPECT_EQ(s.getPrevY(), 20);
    // A placement leaves the velocity history alone, and a velocity change the position.
    EXPECT_EQ(s.getPrevVx(), 0);
    EXPECT_EQ(s.getPrevVy(), 0);
    s.setVelocity(5, 6);
    EXPECT_EQ(s.getVx(), 5);
    EXPECT_EQ(s.getVy(), 6);
    EXPECT_EQ(s.getPrevVx(), 3);
    EXPECT_EQ(s.getPrevVy(), 4);
    EXPECT_EQ(s.getPrevX(), 10);
}

TEST(Sprite, RestoreUndoesOnlyTheLastMove) {
    Sprite s;
    s.setPosition(100, 200);
    s.setVelocity(7, -3);
    s.move();
    s.move();
    EXPECT_EQ(s.restorePosition(), 1);
    EXPECT_EQ(s.x, 107);
    EXPECT_EQ(s.y, 197);
    EXPECT_EQ(s.restorePosition(), 0);
    EXPECT_EQ(s.x, 107);

    Sprite still;
    still.setPosition(5, 5);
    still.move();
    EXPECT_EQ(still.prevX, 5);
    EXPECT_EQ(still.prevY, 5);
    EXPECT_EQ(still.restorePosition(), 0);
}

TEST(Sprite, LoseLifeStopsAtZero) {
    Sprite s;
    s.setLife(2);
    s.loseLife();
    EXPECT_EQ(s.getLife(), 1);
    s.loseLife();
    s.loseLife();
    EXPECT_EQ(s.getLife(), 0);
}

TEST(Sprite, RadiusIsAQuarterOfWidthPlusHeight) {
    Sprite s;
    s.setSize(4096, 4096);
    EXPECT_EQ(s.getRadius(), 2048);
    s.setSize(8192, 8192);
    EXPECT_EQ(s.getRadius(), 4096);
    s.setSize(3, 2);
    EXPECT_EQ(s.getRadius(), 1);
}

// The box S: a 32 x 16 pel block centred at (16384, 16384): left 12288, right 20480,
// bottom 14336, top 18432. The other box is a 16 x 16 pel ball (half size 2048).
struct BoxCase {
    const char* name;
    int cx;
    int cy;
    int expected;
};

class HitTestBox : public testing::TestWithParam<BoxCase> {};

TEST_P(HitTestBox, NamesTheTouchedSideOrCorner) {
    Sprite block;
    block.setSize(8192, 4096);
    block.setPosition(16384, 16384);
    const BoxCase& c = GetParam();
    EXPECT_EQ(block.hitTestBox(c.cx, c.cy, 4096, 4096), c.expected);
}

// Kept: the old game's tie rules (right and top win), pinned by the edge and midway cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitTestBox,
    testing::Values(BoxCase{"FarAway", 40000, 16384, ContactNone},
                    // Ball's right edge 10239 + 2048 = 12287, one unit short of the block's left edge.
                    BoxCase{"OneUnitApart", 10239, 16384, ContactNone},
                    // Ball's right edge on the block's left edge: touching counts; vertical tie goes to the
                    // top, and the centre is inside vertically, so the left side.
                    BoxCase{"EdgesCoincide", 10240, 16384, ContactLeft},
                    // Centre 4 pels below the bottom edge, horizontally midway (tie: right, and inside).
                    BoxCase{"FourPelsBelow", 16384, 14336 - 1024, ContactBottom},
                    // Centre on the left edge line, nearer the bottom and above it.
                    BoxCase{"OnLeftEdgeLine", 12288, 15000, ContactLeft},
                    BoxCase{"MidwayNearTop", 16384, 17000, ContactTop},
                    BoxCase{"TopSide", 14000, 19000, ContactTop},
                    BoxCase{"RightSide", 21000, 16000, ContactRight},
                    // Centre inside the box, a little right of the middle and below it.
                    BoxCase{"DeepInside", 16484, 16284, ContactBottom},
                    BoxCase{"LowerLeftCorner", 11000, 13000, ContactLowerLeft},
                    BoxCase{"LowerRightCorner", 21500, 13000, ContactLowerRight},
                    BoxCase{"UpperLeftCorner", 11000, 19500, ContactUpperLeft},
                    BoxCase{"UpperRightCorner", 21500, 19500, ContactUpperRight}),
    [](const testing::TestParamInfo<BoxCase>& test) { return test.param.name; });

TEST(Sprite, DeadSpriteIsNeverTouched) {
    Sprite block;
    block.setSize(8192, 4096);
    block.setPosition(16384, 16384);
    block.setLife(0);
    EXPECT_EQ(block.hitTestBox(16384, 16384, 4096, 4096), ContactNone);
    int outVx = 77;
    int outVy = 88;
    EXPECT_EQ(block.bounceOffRound(16384, 16384, 2048, 0, -512, 512, &outVx, &outVy), 0);
    EXPECT_EQ(outVx, 77);
    EXPECT_EQ(outVy, 88);
}

// Kept: the old game's pi and 2 pi and its comparison of raw angles (WrapAtZeroTakesTheFarSide).
// The round body: a 32 x 32 pel paddle at (32768, 4096), radius 4096; the disc has radius 2048,
// so contact reaches 6144. The bounce's pi and 2 pi constants lie about 5e-8 and 1.4e-7 above the true
// values, so an exact direction comes out a hair off and a full component truncates to 511.
struct BounceCase {
    const char* name;
    int cx;
    int cy;
    int vx;
    int vy;
    int outVx;
    int outVy;
};

class BounceOffRound : public testing::TestWithParam<BounceCase> {};

TEST_P(BounceOffRound, MirrorsTheVelocityAtTheLineOfCentres) {
    Sprite paddle;
    paddle.setSize(8192, 8192);
    paddle.setPosition(32768, 4096);
    const BounceCase& c = GetParam();
    int outVx = 0;
    int outVy = 0;
    ASSERT_EQ(paddle.bounceOffRound(c.cx, c.cy, 2048, c.vx, c.vy, 512, &outVx, &outVy), 1);
    EXPECT_EQ(outVx, c.outVx);
    EXPECT_EQ(outVy, c.outVy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BounceOffRound,
    testing::Values(
        // Straight down onto the top at exactly the contact distance: straight back up.
        BounceCase{"StraightDownAtReach", 32768, 4096 + 6144, 0, -512, 0, 511},
        // Directly above, arriving at 45 degrees: the vertical part turns, 512 cos 45 = 362.04.
        BounceCase{"AngledOntoTop", 32768, 9000, 362, -362, 362, 362},
        // Falling straight down onto the 45 degree point of the rim: leaves horizontally.
        BounceCase{"FallingOntoShoulder", 32768 + 3000, 4096 + 3000, 0, -512, 511, 0},
        // Straight at the centre from the left: straight back.
        BounceCase{"HeadOnFromLeft", 32768 - 5000, 4096, 512, 0, -511, 0},
        // Direction to the paddle just above 0 (0.02 rad), velocity just below 2 pi (-0.097 rad):
        // the raw angles take the other sign, theta = 3.1616 - 0.1173 = 3.0443, so the disc leaves
        // at (512 cos, 512 sin) = (-509.6, 49.8) instead of the mirror's (-507, -70).
        BounceCase{"WrapAtZeroTakesTheFarSide", 32768 - 5000, 4096 - 100, 512, -50, -509, 49},
        // Centres coincide: straight back, 512 * (-0.6, 0.8) = (-307.2, 409.6).
        BounceCase{"CoincidingCentres", 32768, 4096, 300, -400, -307, 409},
        // At rest above the paddle: pushed straight out along the line of centres.
        BounceCase{"DiscAtRest", 32768, 9000, 0, 0, 0, 511}),
    [](const testing::TestParamInfo<BounceCase>& test) { return test.param.name; });

TEST(Sprite, BounceJustOutOfReachIsNoContact) {
    Sprite paddle;
    paddle.setSize(8192, 8192);
    paddle.setPosition(32768, 4096);
    int outVx = 77;
    int outVy = 88;
    EXPECT_EQ(paddle.bounceOffRound(32768, 4096 + 6145, 2048, 0, -512, 512, &outVx, &outVy), 0);
    EXPECT_EQ(outVx, 77);
    EXPECT_EQ(outVy, 88);
}

// The contact answer alone, as the separation asks for it, agrees with the bounce's at the edge of
// reach. A 31 x 32 unit body reaches 15.75 units, not the truncated 15: 15^2 + 4^2 = 241 is within
// 15.75^2 = 248.06, 15^2 + 5^2 = 250 beyond.
struct TouchCase {
    const char* name;
    int width;
    int height;
    int life;
    int cx;
    int cy;
    int r;
    bool touches;
};

class TouchesRound : public testing::TestWithParam<TouchCase> {};

TEST_P(TouchesRound, AnswersAsTheBounceDoes) {
    const TouchCase& c = GetParam();
    Sprite body;
    body.setSize(c.width, c.height);
    body.setPosition(32768, 4096);
    body.setLife(c.life);
    EXPECT_EQ(body.touchesRound(c.cx, c.cy, c.r), c.touches);
    int outVx = 0;
    int outVy = 0;
    EXPECT_EQ(body.bounceOffRound(c.cx, c.cy, c.r, 0, -512, 512, &outVx, &outVy), c.touches ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reach, TouchesRound,
    testing::Values(TouchCase{"ExactlyAtReach", 8192, 8192, 1, 32768, 4096 + 6144, 2048, true},
                    TouchCase{"OneUnitBeyond", 8192, 8192, 1, 32768, 4096 + 6145, 2048, false},
                    // 3686^2 + 4915^2 = 37743821 <= 6144^2 = 37748736; one unit further out is beyond.
                    TouchCase{"DiagonalInside", 8192, 8192, 1, 32768 + 3686, 4096 + 4915, 2048, true},
                    TouchCase{"DiagonalBeyond", 8192, 8192, 1, 32768 + 3687, 4096 + 4916, 2048, false},
                    TouchCase{"QuarterUnitCounts", 31, 32, 1, 32768 + 15, 4096 + 4, 0, true},
                    TouchCase{"QuarterUnitBeyond", 31, 32, 1, 32768 + 15, 4096 + 5, 0, false},
                    TouchCase{"CoincidingCentres", 8192, 8192, 1, 32768, 4096, 2048, true},
                    TouchCase{"DeadBody", 8192, 8192, 0, 32768, 4096, 2048, false}),
    [](const testing::TestParamInfo<TouchCase>& test) { return test.param.name; });

TEST(Sprite, BounceClampsARoundedCosine) {
    // Velocity (1, 5) along the direction (1, 5) to the centre: in doubles the cosine comes out
    // 2.2e-16 above 1. Clamped, alpha is 0 and the disc goes straight back:
    // 512 * -(1, 5) / sqrt(26) = (-100.4, -502.1).
    Sprite body;
    body.setSize(16, 16);
    body.setPosition(1000, 1000);
    int outVx = 0;
    int outVy = 0;
    ASSERT_EQ(body.bounceOffRound(999, 995, 0, 1, 5, 512, &outVx, &outVy), 1);
    EXPECT_EQ(outVx, -100);
    EXPECT_EQ(outVy, -502);
}

}  // namespace
