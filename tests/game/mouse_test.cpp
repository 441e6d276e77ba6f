// SPDX-License-Identifier: MIT
// Steering with the mouse through the real window: the pointer's moves and clicks on each kind of
// paddle, what lets go of its steering, the M key and its profile switch, and the recording of a
// game the pointer steered played back without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "game/replay_file.h"
#include "platform/win.h"
#include "tests/game/game_fixture.h"
#include "tests/game/replay.h"

namespace game_test {
namespace {

// Somewhere over the play area, and over the status panel beside it.
constexpr int kPlayY = layout::playAreaBottom + 100;
constexpr int kPanelX = layout::panelLeft + 20;

class MouseTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
        // A stored best the short games here do not beat: no name entry.
        writeProfileValue("hsperson", "KEEPER");
        writeProfileValue("hscore", "9000");
    }

    // Opens the game with the profile's "mouse" set (null: absent).
    void openWithMouse(const char* value) {
        if (value != nullptr) writeProfileValue("mouse", value);
        openGame();
    }

    // The paddle's centre in client pels.
    int paddleX() { return layout::playAreaLeft + (field().paddle.x >> field().subpixelShift); }
    int paddleY() { return layout::playAreaBottom + (field().paddle.y >> field().subpixelShift); }
    // The most a paddle travels in one tick of four steps, in pels (rounded up).
    int tickTravel() { return (4 * field().paddle.speed + 255) >> field().subpixelShift; }
    bool ballMoving() { return field().query(QueryBallMoving) == 1; }

    void point(int x, int y) {
        window.moveMouse(x, y);
        pump();
    }
    void clickAt(int x, int y) {
        window.moveMouse(x, y);
        window.click(x, y);
        pump();
    }
    void tapLetter(const char* letter) { tapKey(Qt::Key_M, QString::fromLatin1(letter)); }

    // Ticks until the paddle's centre is within 4 pels of x, at most limit ticks, checking that
    // it goes there tick by tick at its own speed and never past it. The ticks it took.
    int slideTo(int x, int limit = 100) {
        int ticks = 0;
        while (std::abs(paddleX() - x) > 4 && ticks < limit) {
            const int before = paddleX();
            tick();
            ++ticks;
            const int moved = paddleX() - before;
            EXPECT_LE(std::abs(moved), tickTravel()) << "tick " << ticks;
            EXPECT_TRUE(x > before ? moved > 0 : moved < 0) << "tick " << ticks << " moved " << moved;
        }
        return ticks;
    }

    // The last game's recording, decoded.
    replay::Recording lastRecording() {
        std::ifstream in(replayFolder() + "/last.tvr", std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
        replay::Recording recording;
        int version = 0;
        EXPECT_EQ(replay::decode(bytes, &recording, &version), replay::ReadResult::Ok);
        // The format the older readers take.
        EXPECT_EQ(version, 1);
        return recording;
    }
};

USHORT virtualKeyOf(const replay::Record& record) {
    return SHORT2FROMMP(MPFROMLONG(record.mp2));
}

TEST_F(MouseTest, TheSlidingPaddleGoesToThePointerAtItsOwnSpeedAndStopsUnderIt) {
    openWithMouse("1");
    for (int level : {0, 3, 4}) {
        SCOPED_TRACE("level " + std::to_string(level));
        enterLevel(level);
        const int start = paddleX();
        point(start + 80, kPlayY);
        EXPECT_GT(slideTo(start + 80), 5) << "steered, not placed";
        EXPECT_LE(std::abs(paddleX() - (start + 80)), 4);
        // Under the pointer it rests, as the keys' release leaves it.
        const int resting = paddleX();
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(paddleX(), resting);
        EXPECT_EQ(field().pushLeft + field().pushRight, 0);
        // The pointer goes the other way: the paddle follows it there.
        point(start - 60, kPlayY);
        EXPECT_GT(slideTo(start - 60), 5);
        EXPECT_LE(std::abs(paddleX() - (start - 60)), 4);
        // Over the panel the pointer steers nothing.
        point(kPanelX, kPlayY);
        const int beside = paddleX();
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_EQ(paddleX(), beside);
    }
}

TEST_F(MouseTest, TheRoamingPaddleTakesTheKeyDirectionNearestAClick) {
    openWithMouse("1");
    enterLevel(1);
    clickAt(layout::playAreaLeft + 100, kPlayY);
    ASSERT_TRUE(ballMoving()) << "the first click launches";
    struct Case {
        int dx, dy;
        int up, down, left, right;  // the pushes' signs afterwards on the click's axis (2: unchanged)
    };
    const Case cases[] = {
        {0, 150, 1, 0, 2, 2},     // straight up
        {100, 10, 2, 2, 0, 1},    // right
        {-100, -5, 2, 2, -1, 0},  // left
        {3, -40, 0, -1, 2, 2},    // down
        {30, 20, 2, 2, 0, 1},     // nearer right than up
        {-20, 30, 1, 0, 2, 2},    // nearer up than left
    };
    auto sign = [](int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        field().paddle.setPosition(128 << 8, 150 << 8);
        const Playfield& before = view().playfield();
        const int up = before.pushUp, down = before.pushDown, left = before.pushLeft,
                  right = before.pushRight;
        clickAt(paddleX() + c.dx, paddleY() + c.dy);
        EXPECT_EQ(paddleX(), layout::playAreaLeft + 128) << "a click never places the paddle";
        EXPECT_EQ(sign(field().pushUp), c.up == 2 ? sign(up) : c.up);
        EXPECT_EQ(sign(field().pushDown), c.down == 2 ? sign(down) : c.down);
        EXPECT_EQ(sign(field().pushLeft), c.left == 2 ? sign(left) : c.left);
        EXPECT_EQ(sign(field().pushRight), c.right == 2 ? sign(right) : c.right);
    }
    // A move alone turns it nowhere.
    field().paddle.setPosition(128 << 8, 150 << 8);
    const int left = field().pushLeft, right = field().pushRight, up = field().pushUp,
              down = field().pushDown;
    point(paddleX() - 100, paddleY() - 100);
    tick();
    EXPECT_EQ(field().pushLeft, left);
    EXPECT_EQ(field().pushRight, right);
    EXPECT_EQ(field().pushUp, up);
    EXPECT_EQ(field().pushDown, down);
}

TEST_F(MouseTest, TheHoppingPaddleDriftsToThePointersSide) {
    openWithMouse("1");
    enterLevel(2);
    ASSERT_EQ(field().pushLeft + field().pushRight, 0);
    // Close to the centre: no side.
    point(paddleX() + 3, kPlayY);
    EXPECT_EQ(field().pushLeft + field().pushRight, 0);
    point(paddleX() + 60, kPlayY);
    EXPECT_GT(field().pushRight, 0);
    EXPECT_EQ(field().pushLeft, 0);
    point(paddleX() - 60, kPlayY);
    EXPECT_LT(field().pushLeft, 0);
    EXPECT_EQ(field().pushRight, 0);
    // The pointer stays; the drifting paddle passes it, and the next tick turns the drift back.
    const int pointer = paddleX() - 30;
    point(pointer, kPlayY);
    int ticks = 0;
    while (paddleX() >= pointer - 4 && ticks < 50) {
        EXPECT_LT(field().pushLeft, 0) << "tick " << ticks;
        tick();
        ++ticks;
    }
    EXPECT_GT(ticks, 1);
    EXPECT_GT(field().pushRight, 0);
    EXPECT_EQ(field().pushLeft, 0);
}

TEST_F(MouseTest, AClickOverThePlayAreaLaunchesTheParkedBallOnEveryLevel) {
    openWithMouse("1");
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        enterLevel(level);
        ASSERT_FALSE(ballMoving());
        clickAt(kPanelX, kPlayY);
        EXPECT_FALSE(ballMoving()) << "a click beside the play area";
        clickAt(layout::playAreaLeft + 10, layout::playAreaBottom + 300);
        EXPECT_TRUE(ballMoving());
    }
}

TEST_F(MouseTest, WithTheSwitchOffThePointerSteersNothingAndRecordsNothing) {
    for (const char* value : {static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(value == nullptr ? "absent" : value);
        openWithMouse(value);
        for (int level = 0; level < 5; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            enterLevel(level);
            const int x = paddleX();
            point(x + 100, kPlayY);
            tick();
            clickAt(x - 100, kPlayY);
            window.doubleClick(x - 100, kPlayY);
            pump();
            for (int i = 0; i < 5; ++i) tick();
            EXPECT_EQ(paddleX(), x);
            EXPECT_FALSE(ballMoving());
            EXPECT_EQ(field().pushLeft + field().pushRight + field().pushUp + field().pushDown, 0);
            tapKey(Qt::Key_Escape);
            ASSERT_EQ(view().phase(), PhaseEnding);
            // The keys are the level's Enter and the Esc given; the clicks are there as they were.
            std::vector<USHORT> keys;
            int buttons = 0;
            for (const replay::Record& record : lastRecording().records) {
                if (record.kind == replay::RecordKind::Key) keys.push_back(virtualKeyOf(record));
                if (record.kind == replay::RecordKind::Button ||
                    record.kind == replay::RecordKind::DoubleClick)
                    ++buttons;
            }
            EXPECT_EQ(keys, (std::vector<USHORT>{VK_NEWLINE, VK_ESC}));
            EXPECT_EQ(buttons, 2);
            // New on the ending screen goes back to the title.
            command(1);
        }
    }
}

TEST_F(MouseTest, LeavingTheWindowPausingOrTheSwitchLetGoOfThePointersSteering) {
    enum class Way { Leave, Pause, SwitchOff };
    for (Way way : {Way::Leave, Way::Pause, Way::SwitchOff}) {
        SCOPED_TRACE(static_cast<int>(way));
        openWithMouse("1");
        enterLevel(0);
        const int start = paddleX();
        point(start + 100, kPlayY);
        tick();
        tick();
        ASSERT_GT(paddleX(), start);
        ASSERT_GT(field().pushRight, 0);
        switch (way) {
            case Way::Leave:
                window.leaveMouse();
                tick();
                break;
            case Way::Pause:
                tapKey(Qt::Key_P, "p");
                ASSERT_TRUE(view().paused());
                break;
            case Way::SwitchOff:
                tapLetter("m");
                EXPECT_EQ(view().mouseSteering(), 0);
                EXPECT_EQ(profileValue("mouse"), "0");
                break;
        }
        EXPECT_EQ(field().pushRight, 0);
        const int held = paddleX();
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_EQ(paddleX(), held);
        // Paused or switched off, a pointer over the play area steers nothing either.
        if (way != Way::Leave) {
            point(start - 50, kPlayY);
            tick();
            EXPECT_EQ(paddleX(), held);
            EXPECT_EQ(field().pushLeft, 0);
        }
        // Back: the pointer steers again.
        switch (way) {
            case Way::Leave:
                point(start - 50, kPlayY);
                break;
            case Way::Pause:
                tapKey(Qt::Key_P, "p");
                tick();
                break;
            case Way::SwitchOff:
                tapLetter("M");
                EXPECT_EQ(profileValue("mouse"), "1");
                break;
        }
        EXPECT_LT(field().pushLeft, 0);
        closeGame();
    }
}

TEST_F(MouseTest, MTogglesTheSwitchInPlayOnlyAndStoresIt) {
    openWithMouse(nullptr);
    EXPECT_EQ(view().mouseSteering(), 0);
    // On the title and a level's intro M does nothing.
    tapLetter("m");
    command(1);
    tapLetter("m");
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().mouseSteering(), 0);
    EXPECT_EQ(profileValue("mouse"), "<none>");
    enterLevel(0);
    struct Step {
        const char* letter;
        Qt::KeyboardModifiers modifiers;
        int after;
    };
    const Step steps[] = {
        {"m", Qt::NoModifier, 1},      {"M", Qt::ShiftModifier, 0},
        {"m", Qt::ControlModifier, 0},  // not with Ctrl
        {"m", Qt::AltModifier, 0},      // nor with Alt
        {"M", Qt::ShiftModifier, 1},
    };
    for (const Step& step : steps) {
        window.pressKey(Qt::Key_M, QString::fromLatin1(step.letter), 0, false, step.modifiers);
        pump();
        window.releaseKey(Qt::Key_M, QString::fromLatin1(step.letter), 0, false, step.modifiers);
        pump();
        EXPECT_EQ(view().mouseSteering(), step.after) << step.letter << " " << step.modifiers;
        if (step.modifiers == Qt::NoModifier || step.modifiers == Qt::ShiftModifier) {
            EXPECT_EQ(profileValue("mouse"), std::to_string(step.after));
        }
    }
    // Read back at the next start.
    closeGame();
    openGame();
    EXPECT_EQ(view().mouseSteering(), 1);
}

TEST_F(MouseTest, AGameThePointerSteeredReplaysToItsEndWhateverTheWatchersSwitch) {
    openWithMouse("0");
    enterLevel(0);
    // Switched on in play, then steered after the ball with a pause and a trip out of the window.
    tapLetter("m");
    ASSERT_EQ(profileValue("mouse"), "1");
    clickAt(paddleX(), kPlayY);
    ASSERT_TRUE(ballMoving());
    for (int i = 0; i < 600 && view().phase() == PhasePlaying; ++i) {
        if (i == 150) {
            tapKey(Qt::Key_P, "p");
            point(layout::playAreaLeft + 20, kPlayY);
            tick();
            tapKey(Qt::Key_P, "p");
        }
        if (i >= 300 && i < 320) {
            if (i == 300) window.leaveMouse();
        } else {
            point(layout::playAreaLeft + field().ballLeftPx() + 8, kPlayY);
        }
        tick();
    }
    if (view().phase() == PhasePlaying) tapKey(Qt::Key_Escape);
    ASSERT_EQ(view().phase(), PhaseEnding);
    const int score = view().score();
    const QImage finalScreen = windowPicture();
    closeGame();

    // The game lasted past the pause and the trip out of the window.
    const replay::Recording recording = lastRecording();
    EXPECT_GT(recording.ending.ticks, 320u);
    // The pointer's steering went in as the arrow keys' messages.
    int pointerKeys = 0;
    for (const replay::Record& record : recording.records) {
        if (record.kind == replay::RecordKind::Key && CHAR4FROMMP(MPFROMLONG(record.mp1)) == 0 &&
            (virtualKeyOf(record) == VK_LEFT || virtualKeyOf(record) == VK_RIGHT))
            ++pointerKeys;
    }
    EXPECT_GT(pointerKeys, 10);

    const std::string last = replayFolder() + "/last.tvr";
    for (const char* watcher : {"0", "1"}) {
        SCOPED_TRACE(std::string("watcher's mouse=") + watcher);
        writeProfileValue("mouse", watcher);
        openGame(last);
        holdReplayClock();
        int n = 0;
        stepReplayToEnd([&] {
            // The live pointer reaches nothing.
            window.moveMouse(layout::playAreaLeft + (n * 37) % layout::playAreaWidth, kPlayY);
            if (n++ % 50 == 0) window.click(layout::playAreaLeft + 5, kPlayY);
        });
        EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
        EXPECT_EQ(view().score(), score);
        EXPECT_TRUE(windowPicture() == finalScreen);
        EXPECT_EQ(view().mouseSteering(), watcher[0] - '0') << "the recorded M changes nothing";
        closeGame();
        EXPECT_EQ(profileValue("mouse"), watcher) << "a replay writes nothing";
    }

    // The program's own check agrees, with the watcher's mouse on.
    const VerifyRun run = runVerify(TORVAN_PROGRAM, folder, last);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, last + ": level 0, score " + std::to_string(score) + ", " +
                           std::to_string(recording.ending.ticks) + " ticks; all " +
                           std::to_string(recording.ending.ticks / replay::checkpointInterval) +
                           " checkpoints matched\n");
}

}  // namespace
}  // namespace game_test
