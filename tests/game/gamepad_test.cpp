// SPDX-License-Identifier: MIT
// A virtual controller of SDL's plays the real game window: its buttons and stick arrive as keys.
#include "platform/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class GamepadTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        writeSettings();
        openGame();
    }
    void TearDown() override {
        unplug();
        GameTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Attaches a virtual controller while the game runs.
    void plug() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(deviceIndex, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(deviceIndex);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        gamepadPoll();
        ASSERT_EQ(gamepadCount(), 1);
    }
    void unplug() {
        if (joystick == nullptr) return;
        SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(deviceIndex);
        joystick = nullptr;
        gamepadPoll();
        pump();
    }
    // Sets a button (SDL_GameControllerButton) and lets the game see it.
    void button(int which, bool down) {
        SDL_JoystickSetVirtualButton(joystick, which, down ? 1 : 0);
        gamepadPoll();
        pump();
    }
    void tap(int which) {
        button(which, true);
        button(which, false);
    }
    void axis(int which, int value) {
        SDL_JoystickSetVirtualAxis(joystick, which, static_cast<Sint16>(value));
        gamepadPoll();
        pump();
    }
    // The WM_CHAR messages the game got since the last call, as (press, virtual key, character).
    std::vector<std::tuple<bool, USHORT, USHORT>> keys() {
        std::vector<std::tuple<bool, USHORT, USHORT>> out;
        for (const QMSG& m : window.dispatched()) {
            if (m.msg != WM_CHAR) continue;
            out.emplace_back((SHORT1FROMMP(m.mp1) & KC_KEYUP) == 0, SHORT2FROMMP(m.mp2), SHORT1FROMMP(m.mp2));
        }
        window.clearDispatched();
        return out;
    }

    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadTest, ButtonsArePressedAndReleasedAsTheirKeys) {
    plug();
    keys();
    struct Case {
        int button;
        USHORT virtualKey;
        USHORT character;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT, 0}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, VK_UP, 0},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, VK_DOWN, 0},
        {SDL_CONTROLLER_BUTTON_B, VK_ESC, 0x1B},       {SDL_CONTROLLER_BUTTON_START, 0, 'p'},
        {SDL_CONTROLLER_BUTTON_BACK, VK_HOME, 0},
    };
    for (const Case& c : cases) {
        button(c.button, true);
        // Held: the key stays down, no repeat comes.
        gamepadPoll();
        pump();
        button(c.button, false);
        const auto got = keys();
        ASSERT_EQ(got.size(), 2u) << c.button;
        EXPECT_EQ(got[0], std::make_tuple(true, c.virtualKey, c.character)) << c.button;
        EXPECT_EQ(got[1], std::make_tuple(false, c.virtualKey, c.character)) << c.button;
    }
}

TEST_F(GamepadTest, APadStartsAGameAndPlaysALevel) {
    plug();
    // A on the title starts a game, A on the intro starts level 0, its release launches the ball.
    tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(view().phase(), PhaseLevelIntro);
    WinStopTimer(window.anchor(), window.client(), 1);
    tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(view().phase(), PhasePlaying);
    EXPECT_EQ(field().query(QueryBallMoving), 1);
    // Held D-pad right steers as the held key does; the key state says it is down.
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(field().pushRight, 512);
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_EQ(field().pushRight, 0);

    // Two blocks left; the pad's D-pad keeps the paddle under the ball until they are gone.
    keepOnlyBlocks({3, 12});
    int held = 0;
    for (int step = 0; step < 20000 && view().phase() == PhasePlaying; ++step) {
        const int ballX = field().ballLeftPx() + 8;
        const int paddleX = field().paddleLeftPx() + 16;
        const int want = ballX < paddleX - 3 ? -1 : ballX > paddleX + 3 ? 1 : 0;
        if (want != held) {
            if (held != 0)
                button(held < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
            if (want != 0)
                button(want < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
            held = want;
        }
        tick();
    }
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 1);
    EXPECT_GE(view().score(), 4);
}

TEST_F(GamepadTest, TheStickSteersBeyondItsDeadZoneOnly) {
    plug();
    enterLevel(0);
    keys();
    axis(SDL_CONTROLLER_AXIS_LEFTX, gamepadDeadZone - 100);
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(field().pushLeft + field().pushRight, 0);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    EXPECT_EQ(field().pushLeft, -512);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    EXPECT_EQ(field().pushLeft, 0);
    EXPECT_EQ(field().pushRight, 512);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(field().pushRight, 0);
    const auto got = keys();
    const std::vector<std::tuple<bool, USHORT, USHORT>> expected = {
        {true, VK_LEFT, 0}, {false, VK_LEFT, 0}, {true, VK_RIGHT, 0}, {false, VK_RIGHT, 0}};
    EXPECT_EQ(got, expected);
}

TEST_F(GamepadTest, NameEntryTakesTheDpadAndA) {
    writeProfileValue("hscore", "0");
    plug();
    enterLevel(0);
    setScore(300);
    // Lose the ball: the ending opens the name entry.
    placeBall(100, 10, 0, -512);
    for (int i = 0; i < 200 && view().phase() == PhasePlaying; ++i) tick();
    ASSERT_TRUE(view().nameEntryActive());
    // The first step places the cursor on "A"; right moves to "B"; A picks it.
    tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_STREQ(view().nameEntry().nameBuffer.get(), "B");
}

TEST_F(GamepadTest, UnpluggingReleasesWhatWasHeldAndPluggingAgainWorks) {
    plug();
    enterLevel(0);
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    ASSERT_EQ(field().pushLeft, -512);
    unplug();
    EXPECT_EQ(gamepadCount(), 0);
    EXPECT_EQ(field().pushLeft, 0);
    plug();
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(field().pushLeft, -512);
}

TEST_F(GamepadTest, TheTimerPollsWithoutHelp) {
    plug();
    keys();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_TRUE(window.pumpUntil([&] { return view().phase() != PhaseTitle; }));
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
}

}  // namespace
}  // namespace game_test
