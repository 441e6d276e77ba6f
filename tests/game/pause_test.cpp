// SPDX-License-Identifier: MIT
// Pausing play with P and on a focus loss, on the real window services in an offscreen window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <vector>

#include "platform/win.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class PauseTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
    }
    // Everything a tick could change: the ball, the paddle, the steering, the blocks, the score.
    std::vector<int> state() {
        Playfield& f = game->playfield;
        std::vector<int> s = {f.ball.x,    f.ball.y,    f.ball.vx,   f.ball.vy,
                              f.ball.life, f.paddle.x,  f.paddle.y,  f.pushUp,
                              f.pushDown,  f.pushLeft,  f.pushRight, f.stepCounter,
                              f.ballsLeft, game->score, game->phase, f.query(QueryBlocksLeft)};
        for (int i = 0; i < f.blockCount; ++i) s.push_back(f.blocks[i].life);
        return s;
    }
    // Level 0 with the ball launched and a few ticks run, so that the ball and paddle move.
    void playLevel0() {
        openGame();
        enterLevel(0);
        tapKey(Qt::Key_Space, " ");
        for (int i = 0; i < 5; ++i) tick();
        ASSERT_NE(game->playfield.ball.vy, 0);
    }
    void tapP() { tapKey(Qt::Key_P, "p"); }
    // The band the notice covers differs in the grab from the retained picture, which is whole.
    bool noticeShown() { return window.grab().convertToFormat(QImage::Format_RGB32) != windowPicture(); }
    // Another window takes the focus, as a notification or a click elsewhere would.
    void loseFocus() {
        QWidget other;
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
        other.activateWindow();
        other.setFocus();
        QApplication::setActiveWindow(&other);
        pump();
        ASSERT_FALSE(window.clientWidget()->hasFocus());
    }
};

TEST_F(PauseTest, PauseAndResumeLeaveTheModelAndTheScoreWhereTheyWere) {
    playLevel0();
    game->score = 35;
    const std::vector<int> before = state();
    const QImage pictureBefore = windowPicture();
    const QImage backBuffer = surfacePicture(game->screenSurface);

    tapP();
    ASSERT_TRUE(game->paused);
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(state(), before) << "a paused game's ticks step nothing";
    // The notice is shown over the field but drawn into neither the window's picture nor the back buffer.
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(windowPicture(), pictureBefore);
    EXPECT_EQ(surfacePicture(game->screenSurface), backBuffer);

    tapKey(Qt::Key_P, "P");  // either case
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(noticeShown());
    tick();
    EXPECT_NE(state(), before) << "play goes on after the resume";
}

TEST_F(PauseTest, KeysOfAPausedGameDoNotReachTheModel) {
    playLevel0();
    tapP();
    const std::vector<int> before = state();
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}) tapKey(key);
    tapKey(Qt::Key_S, "s");  // fast forward
    tick();
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(game->paused);
}

TEST_F(PauseTest, GiveUpAndRestartLeaveThePause) {
    playLevel0();
    tapP();
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(game->phase, PhaseEnding);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(noticeShown());

    command(1);  // the title
    enterLevel(0);
    tapP();
    tapKey(Qt::Key_Home);
    EXPECT_EQ(game->phase, PhaseLevelIntro);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(noticeShown());
}

struct HeldKeyCase {
    const char* label;
    int level;
    int qtKey;
    // The steering fields after the pause: left, right.
    int pushLeft;
    int pushRight;
};

class HeldKeysAtThePause : public PauseTest, public ::testing::WithParamInterface<HeldKeyCase> {};

TEST_P(HeldKeysAtThePause, CountAsReleased) {
    const HeldKeyCase& c = GetParam();
    openGame();
    enterLevel(c.level);
    pressKey(c.qtKey);  // held: no release
    Playfield& f = game->playfield;
    ASSERT_TRUE(f.pushLeft != 0 || f.pushRight != 0);
    tapP();
    EXPECT_EQ(f.pushLeft, c.pushLeft);
    EXPECT_EQ(f.pushRight, c.pushRight);
    // The key's real release, while paused and after the resume, changes nothing more.
    releaseKey(c.qtKey);
    tapP();
    EXPECT_EQ(f.pushLeft, c.pushLeft);
    EXPECT_EQ(f.pushRight, c.pushRight);
}

INSTANTIATE_TEST_SUITE_P(Levels, HeldKeysAtThePause,
                         ::testing::Values(HeldKeyCase{"HeldPaddleStops", 0, Qt::Key_Left, 0, 0},
                                           HeldKeyCase{"HeldPaddleStopsRight", 4, Qt::Key_Right, 0, 0},
                                           HeldKeyCase{"LatchedKeepsItsCourse", 1, Qt::Key_Left, -362, 0},
                                           HeldKeyCase{"LatchedSidewaysKeepsItsCourse", 2, Qt::Key_Right, 0,
                                                       362}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PauseTest, AFocusLossPausesAndOnlyPResumes) {
    playLevel0();
    const std::vector<int> before = state();
    loseFocus();
    EXPECT_TRUE(game->paused);
    EXPECT_TRUE(noticeShown());
    tick();
    EXPECT_EQ(state(), before);

    // The click that brings the window back neither launches nor resumes.
    window.clientWidget()->activateWindow();
    window.click(100, 100);
    tapKey(Qt::Key_Space, " ");
    pump();
    tick();
    EXPECT_TRUE(game->paused);
    EXPECT_EQ(state(), before);
    tapP();
    EXPECT_FALSE(game->paused);
}

TEST_F(PauseTest, AutopauseOffInTheProfileKeepsPlayingOnAFocusLoss) {
    writeProfileValue("autopause", "0");
    playLevel0();
    const std::vector<int> before = state();
    loseFocus();
    EXPECT_FALSE(game->paused);
    tick();
    EXPECT_NE(state(), before);
    // P still pauses.
    tapP();
    EXPECT_TRUE(game->paused);
}

TEST_F(PauseTest, OutsidePlayPAndAFocusLossDoNothing) {
    openGame();
    const QImage title = windowPicture();
    tapP();
    loseFocus();
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(game->phase, PhaseTitle);
    EXPECT_FALSE(noticeShown());

    command(1);  // the level intro
    tapP();
    loseFocus();
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(game->phase, PhaseLevelIntro);
    EXPECT_FALSE(noticeShown());
}

}  // namespace
}  // namespace game_test
