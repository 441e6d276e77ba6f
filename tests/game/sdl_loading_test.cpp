// SPDX-License-Identifier: MIT
// SDL is loaded only when it is used: for the sound once the first picture is up or when the
// player turns sound on, for controllers when one can be there. Each case runs in a process of
// its own (ctest), since a loaded SDL stays.
#include <gtest/gtest.h>

#include <QEvent>
#include <QFile>
#include <QWidget>
#include <functional>

#include "platform/gamepad.h"
#include "sound_test.h"
#include "test_observer.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

bool sdlInMaps() {
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("libSDL2");
}

class SdlLoadingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_FALSE(sdlInMaps()) << "SDL was loaded before the game started; run each case alone";
    }
    // Pumps the game until the condition holds; false past the window fixture's deadline.
    bool pumpUntil(const std::function<bool()>& condition) { return window.pumpUntil(condition); }
    // Sound off, and the look for a controller after the first paint has come and found none.
    void openWithSoundOffAndNoController() {
        writeSettings();
        writeProfileValue("sound", "0");
        openGame();
        ASSERT_TRUE(pumpUntil([] { return platform_test::gamepadLooks() > 0; }));
    }
    void play() {
        enterLevel(0);
        for (int i = 0; i < 100 && view().phase() == PhasePlaying; ++i) tick();
    }
};

TEST_F(SdlLoadingTest, SoundOffAndNoControllerNeverLoadIt) {
    if (gamepadMayBeThere("/sys/class/input")) GTEST_SKIP() << "this machine has a controller";
    openWithSoundOffAndNoController();
    play();
    EXPECT_EQ(gamepadCount(), 0);
    EXPECT_FALSE(sdlInMaps());
}

// Notes whether SDL was there when the client's first paint event came.
class FirstPaintProbe : public QObject {
public:
    bool painted = false;
    bool sdlAtFirstPaint = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            sdlAtFirstPaint = sdlInMaps();
        }
        return false;
    }
};

TEST_F(SdlLoadingTest, SoundOnLoadsItAfterTheFirstPaint) {
    writeSettings();
    writeProfileValue("sound", "1");
    openGameUnpumped();
    // The window is made and nothing is painted yet: no SDL.
    EXPECT_FALSE(sdlInMaps());
    // Installed after the game's own watch, so it sees the paint before the game hears of it.
    FirstPaintProbe probe;
    window.clientWidget()->installEventFilter(&probe);
    ASSERT_TRUE(pumpUntil(sdlInMaps));
    window.clientWidget()->removeEventFilter(&probe);
    EXPECT_TRUE(probe.painted);
    EXPECT_FALSE(probe.sdlAtFirstPaint) << "SDL was loaded before the first paint";
    // The device opened, or is known to be missing, without a beep asking for it.
    platform_test::settleTones();
    EXPECT_TRUE(platform_test::requestedTones().empty());
}

TEST_F(SdlLoadingTest, TurningSoundOnLoadsIt) {
    if (gamepadMayBeThere("/sys/class/input")) GTEST_SKIP() << "this machine has a controller";
    openWithSoundOffAndNoController();
    ASSERT_FALSE(sdlInMaps());
    command(7);
    EXPECT_TRUE(pumpUntil(sdlInMaps));
}

// What the kernel lists decides whether SDL is worth loading for a controller.
TEST(ControllerLookTest, KernelDevicesThatCanBeAController) {
    const struct {
        const char* folder;
        bool controller;
    } cases[] = {
        {"keyboard-and-mouse", false}, {"gamepad", true},  {"joystick", true},
        {"no-capabilities", false},    {"missing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gamepadMayBeThere(QString(TORVAN_INPUT_FIXTURES "/") + c.folder), c.controller) << c.folder;
    }
}

}  // namespace
}  // namespace game_test
