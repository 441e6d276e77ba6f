// SPDX-License-Identifier: MIT
// Steering with the pointer on its own, over a real playfield: which arrow keys it presses and
// lets go for each kind of level, what it holds, and the key messages they stand for.
#include "game/pointer_steering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/layout.h"
#include "platform/win.h"

namespace {

// The pointer's presses as the window takes them: recorded here, steering the field and the
// window's held directions as the keys do.
class PointerSteeringTest : public ::testing::Test {
protected:
    void startLevel(int level) {
        field.setupLevel(level);
        field.parkBall();
        held = 0;
        presses.clear();
    }
    // The paddle's centre in client coordinates, and a point dx, dy pels from it.
    POINTL fromPaddle(int dx, int dy = 0) const {
        return {layout::playAreaLeft + (field.paddle.x >> field.subpixelShift) + dx,
                layout::playAreaBottom + (field.paddle.y >> field.subpixelShift) + dy};
    }
    void follow(int dx) {
        const POINTL at = fromPaddle(dx);
        steering.follow(&at, field, held);
    }
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        out.swap(presses);
        return out;
    }

    Playfield field;
    int held = 0;
    std::vector<std::string> presses;
    PointerSteering steering{[this](SteerDirection direction, bool pressed) {
        static const char* const names[] = {"down", "left", "right", "up", "launch"};
        presses.push_back(std::string(pressed ? "+" : "-") + names[static_cast<int>(direction)]);
        static constexpr int commands[] = {CommandDown, CommandLeft, CommandRight, CommandUp, CommandLaunch};
        if (direction != SteerDirection::Launch) {
            const int bit = 1 << static_cast<int>(direction);
            held = pressed ? held | bit : held & ~bit;
        }
        field.controlPaddle(pressed ? ActionPress : ActionRelease, commands[static_cast<int>(direction)]);
    }};
};

using Presses = std::vector<std::string>;

TEST_F(PointerSteeringTest, ASlidingPaddleIsHeldTowardsThePointerAndLetGoUnderIt) {
    for (int level : {0, 3, 4}) {
        SCOPED_TRACE(level);
        startLevel(level);
        follow(-5);
        EXPECT_EQ(taken(), (Presses{"+left"}));
        EXPECT_EQ(steering.holding(), 1 << 1);
        follow(-40);
        EXPECT_EQ(taken(), Presses{}) << "held already";
        follow(-4);
        EXPECT_EQ(taken(), (Presses{"-left"}));
        follow(4);
        EXPECT_EQ(taken(), Presses{});
        follow(30);
        EXPECT_EQ(taken(), (Presses{"+right"}));
        follow(-30);
        // Each side in turn, left first.
        EXPECT_EQ(taken(), (Presses{"+left", "-right"}));
        // Off the play area, or off the client: let go.
        const POINTL outside{layout::playAreaLeft - 1, fromPaddle(0).y};
        steering.follow(&outside, field, held);
        EXPECT_EQ(taken(), (Presses{"-left"}));
        follow(30);
        steering.follow(nullptr, field, held);
        EXPECT_EQ(taken(), (Presses{"+right", "-right"}));
        EXPECT_EQ(steering.holding(), 0);
    }
}

// What the window let go of itself (a pause, a level's start) is no longer the pointer's.
TEST_F(PointerSteeringTest, KeysTheWindowLetGoAreNotReleasedAgain) {
    startLevel(0);
    follow(-30);
    EXPECT_EQ(taken(), (Presses{"+left"}));
    held = 0;
    steering.letGo(true, held);
    EXPECT_EQ(taken(), Presses{});
    follow(-30);
    EXPECT_EQ(taken(), (Presses{"+left"})) << "pressed again after the window let go";
    // Out of play the pointer forgets what it held, pressing nothing.
    steering.letGo(false, held);
    EXPECT_EQ(taken(), Presses{});
    EXPECT_EQ(steering.holding(), 0);
}

TEST_F(PointerSteeringTest, AHoppingPaddlesDriftIsTappedToThePointersSide) {
    startLevel(2);
    follow(-30);
    EXPECT_EQ(taken(), (Presses{"+left", "-left"}));
    ASSERT_NE(field.pushLeft, 0);
    follow(-30);
    EXPECT_EQ(taken(), Presses{}) << "drifting that way already";
    follow(2);
    EXPECT_EQ(taken(), Presses{}) << "under the paddle";
    follow(30);
    EXPECT_EQ(taken(), (Presses{"+right", "-right"}));
    EXPECT_EQ(steering.holding(), 0);
}

TEST_F(PointerSteeringTest, ARoamingPaddleTurnsOnlyOnAClickTowardsIt) {
    startLevel(1);
    follow(-30);
    follow(30);
    EXPECT_EQ(taken(), Presses{});
    // The parked ball is launched by a click anywhere over the play area; outside it, nothing.
    steering.click(layout::playAreaLeft - 1, fromPaddle(0).y, field);
    EXPECT_EQ(taken(), Presses{});
    steering.click(fromPaddle(50).x, fromPaddle(0, 50).y, field);
    EXPECT_EQ(taken(), (Presses{"+launch"}));
    ASSERT_EQ(field.query(QueryBallMoving), 1);
    struct Case {
        int dx, dy;
        Presses presses;
    };
    // The bottom row of the play area, straight below the paddle's centre.
    const int below = layout::playAreaBottom - fromPaddle(0).y;
    ASSERT_LT(below, 0);
    for (const Case& c :
         {Case{-20, 5, {"+left", "-left"}}, Case{20, 19, {"+right", "-right"}}, Case{3, 40, {"+up", "-up"}},
          Case{0, below, {"+down", "-down"}}, Case{10, 10, {"+right", "-right"}}, Case{0, 0, {}}}) {
        const POINTL at = fromPaddle(c.dx, c.dy);
        steering.click(at.x, at.y, field);
        EXPECT_EQ(taken(), c.presses) << c.dx << ", " << c.dy;
    }
    // On a sliding paddle's level a click only launches.
    startLevel(0);
    field.controlPaddle(ActionPress, CommandLaunch);
    steering.click(fromPaddle(-20).x, fromPaddle(0).y, field);
    EXPECT_EQ(taken(), Presses{});
}

TEST_F(PointerSteeringTest, EachPressIsTheKeyMessageOfItsArrow) {
    struct Case {
        SteerDirection direction;
        USHORT virtualKey;
    };
    for (const Case& c : {Case{SteerDirection::Down, VK_DOWN}, Case{SteerDirection::Left, VK_LEFT},
                          Case{SteerDirection::Right, VK_RIGHT}, Case{SteerDirection::Up, VK_UP},
                          Case{SteerDirection::Launch, VK_NEWLINE}}) {
        for (bool pressed : {true, false}) {
            MPARAM mp1 = nullptr;
            MPARAM mp2 = nullptr;
            PointerSteering::keyMessage(c.direction, pressed, &mp1, &mp2);
            const USHORT flags = KC_VIRTUALKEY | KC_SCANCODE | (pressed ? 0 : KC_KEYUP | KC_PREVDOWN);
            EXPECT_EQ(SHORT1FROMMP(mp1), flags);
            EXPECT_EQ(CHAR3FROMMP(mp1), 1);
            EXPECT_EQ(CHAR4FROMMP(mp1), 0);
            EXPECT_EQ(SHORT1FROMMP(mp2), 0);
            EXPECT_EQ(SHORT2FROMMP(mp2), c.virtualKey);
        }
    }
}

}  // namespace
