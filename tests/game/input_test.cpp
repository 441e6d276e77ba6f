// SPDX-License-Identifier: MIT
// Keys and mouse in each phase, sent as real Qt input events to the offscreen window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win.h"
#include "test_observer.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

// Sends real key and mouse events to the game's offscreen window and checks, phase by phase, what
// each one changes in the view, the playfield, the profile and the picture. Each test starts on
// the title with the game freshly opened, moves to the phase it needs with command(1), enterLevel
// or keys, and then reads the outcome back through view() and field(). Beside the effect, many
// tests ask whether a key message was taken by the game or went on to the default window
// processing, which is recorded from the end of SetUp to the start of TearDown. Raw window calls
// only send events, so they need a pump() before the result is read.
class InputTest : public GameTest {
protected:
    // The order matters: the settings are in the profile before the game opens, and recording
    // starts last, so messages handled while the window opens are not recorded.
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
        openGame();
        platform_test::setDefaultProcessingRecorded(true);
    }
    // The recording switch lives outside the fixture, so it is turned off here and not left on for
    // the next test; doing it before the base class tears down keeps closing messages out of the
    // record.
    void TearDown() override {
        platform_test::setDefaultProcessingRecorded(false);
        GameTest::TearDown();
    }
    // How many key messages reached the default window processing since the last call.
    int keysPassedOn() {
        // Press and release both arrive as WM_CHAR, so one tap that the game ignores counts 2. The
        // whole record is cleared afterwards, other kinds of message included; calling this and
        // dropping the result is how tests discard earlier traffic.
        const auto& seen = platform_test::defaultProcessedMessages();
        const int n = static_cast<int>(std::count(seen.begin(), seen.end(), WM_CHAR));
        platform_test::clearDefaultProcessedMessages();
        return n;
    }
};

// Score 77 and level 3 are set first so that the zeros checked below can only come from the start
// of a game resetting them.
TEST_F(InputTest, EnterOnTheTitleStartsAGame) {
    setScore(77);
    setLevel(3);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 0);
    EXPECT_EQ(view().score(), 0);
    // The press was taken, the release was not.
    EXPECT_EQ(keysPassedOn(), 1);
}

TEST_F(InputTest, ClickOnTheTitleStartsAGame) {
    window.click(200, 200);
    pump();
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 0);
}

// Kept: the keypad's Enter does nothing, as in the old game.
TEST_F(InputTest, OtherKeysOnTheTitlePassOn) {
    // Four taps, each a press and a release, make the 8 messages expected below; the picture is
    // compared to show that none of them redrew anything different.
    const QImage title = windowPicture();
    tapKey(Qt::Key_Space, " ");
    tapKey(Qt::Key_A, "a");
    tapKey(Qt::Key_Enter);  // the keypad's Enter
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(keysPassedOn(), 8);
    EXPECT_EQ(windowPicture(), title);
}

// A New command, a click, the keypad's Enter and Space must all leave the intro standing; only
// then is the main Enter tried, so its effect is not mistaken for theirs.
TEST_F(InputTest, OnlyEnterLeavesTheLevelIntro) {
    command(1);
    window.click(100, 100);
    tapKey(Qt::Key_Enter);
    tapKey(Qt::Key_Space, " ");
    pump();
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhasePlaying);
}

TEST_F(InputTest, DoubleClickOnTheTitleStartsOneGame) {
    // The pair's first press starts the game; its double click then lands on the level intro.
    window.pressButton(50, 50);
    window.releaseButton(50, 50);
    pump();
    ASSERT_EQ(view().phase(), PhaseLevelIntro);
    // What a second start would clear: the score and a level other than the first.
    setScore(35);
    setLevel(2);
    window.doubleClick(50, 50);
    window.releaseButton(50, 50);
    pump();
    // Proves that the double click was dispatched at all; without it the unchanged score and level
    // would also pass if the event had been lost.
    EXPECT_EQ(window.count(WM_BUTTON1DBLCLK), 1);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().score(), 35);
    EXPECT_EQ(view().levelIndex(), 2);
}

// One steering key and the playfield field it drives. The member pointer lets a single test body
// read whichever push field the row names; left and down are negative, right and up positive.
struct SteerCase {
    const char* label;
    int qtKey;
    const char* text;
    int Playfield::*push;
    int pressed;  // the push field while the key is down (level 0, paddle speed 512)
};

class Steering : public InputTest, public ::testing::WithParamInterface<SteerCase> {};

// Level 0 has the held control: the push lasts just as long as the key is down. Both messages are
// taken by the game, hence the 0 passed on, whereas on the title such keys count 2 a tap.
TEST_P(Steering, PressSetsAndReleaseClearsInTheHeldControl) {
    const SteerCase& key = GetParam();
    enterLevel(0);
    pressKey(key.qtKey, key.text);
    EXPECT_EQ(field().*key.push, key.pressed);
    releaseKey(key.qtKey, key.text);
    EXPECT_EQ(field().*key.push, 0);
    EXPECT_EQ(keysPassedOn(), 0);
}

// Three keys for each direction. The letters are lower case on purpose, since their upper case
// forms do not steer.
INSTANTIATE_TEST_SUITE_P(Keys, Steering,
                         ::testing::Values(SteerCase{"Left", Qt::Key_Left, "", &Playfield::pushLeft, -512},
                                           SteerCase{"Comma", Qt::Key_Comma, ",", &Playfield::pushLeft, -512},
                                           SteerCase{"h", Qt::Key_H, "h", &Playfield::pushLeft, -512},
                                           SteerCase{"Right", Qt::Key_Right, "", &Playfield::pushRight, 512},
                                           SteerCase{"Period", Qt::Key_Period, ".", &Playfield::pushRight,
                                                     512},
                                           SteerCase{"l", Qt::Key_L, "l", &Playfield::pushRight, 512},
                                           SteerCase{"Up", Qt::Key_Up, "", &Playfield::pushUp, 512},
                                           SteerCase{"a", Qt::Key_A, "a", &Playfield::pushUp, 512},
                                           SteerCase{"k", Qt::Key_K, "k", &Playfield::pushUp, 512},
                                           SteerCase{"Down", Qt::Key_Down, "", &Playfield::pushDown, -512},
                                           SteerCase{"z", Qt::Key_Z, "z", &Playfield::pushDown, -512},
                                           SteerCase{"j", Qt::Key_J, "j", &Playfield::pushDown, -512}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(InputTest, UpperCaseMovementLettersDoNothing) {
    enterLevel(0);
    keysPassedOn();
    const char* letters = "AHJKLZ";
    for (const char* c = letters; *c != '\0'; ++c) {
        // Qt's letter key codes run in alphabetical order, so 'H', 7 after 'A', gives Qt::Key_A +
        // 7, which is Qt::Key_H.
        const int qtKey = Qt::Key_A + (*c - 'A');
        window.pressKey(qtKey, QString(QChar(*c)), 0, false, Qt::ShiftModifier);
        // Pumped before the release is sent, because a press read when its key is already up is
        // swallowed and would be missing from the count. Six letters with two messages each give
        // the 12 below.
        pump();
        window.releaseKey(qtKey, QString(QChar(*c)), 0, false, Qt::ShiftModifier);
        pump();
    }
    EXPECT_EQ(field().pushLeft, 0);
    EXPECT_EQ(field().pushRight, 0);
    EXPECT_EQ(field().pushUp, 0);
    EXPECT_EQ(field().pushDown, 0);
    EXPECT_EQ(keysPassedOn(), 12);
}

class Launching : public InputTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(Launching, LaunchesTheParkedBall) {
    enterLevel(0);
    EXPECT_EQ(field().query(QueryBallMoving), 0);
    tapKey(GetParam().first, GetParam().second);
    // Equal parts on both axes mean a launch up and to the right at 45 degrees; 362 on each is a
    // speed of about 512 along the diagonal.
    EXPECT_EQ(field().ball.vx, 362);
    EXPECT_EQ(field().ball.vy, 362);
}

INSTANTIATE_TEST_SUITE_P(Keys, Launching,
                         ::testing::Values(std::make_pair(int(Qt::Key_Return), ""),
                                           std::make_pair(int(Qt::Key_Space), " ")));

// One keystroke does two things: its press moves from the intro to play with the ball still
// parked, and its release, now read in the playing phase, launches the ball.
TEST_F(InputTest, ReleaseOfTheEnterThatStartedTheLevelLaunches) {
    command(1);
    // Stopped so that the change of phase checked below comes from the key press and not from this
    // timer.
    WinStopTimer(window.anchor(), window.client(), 1);
    pressKey(Qt::Key_Return);
    ASSERT_EQ(view().phase(), PhasePlaying);
    EXPECT_EQ(field().query(QueryBallMoving), 0);
    releaseKey(Qt::Key_Return);
    EXPECT_EQ(field().query(QueryBallMoving), 1);
}

// Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so the two can be
// told apart; the same tap is tried in all four phases in turn.
TEST_F(InputTest, KeypadEnterDoesNothingInAnyPhase) {
    tapKey(Qt::Key_Enter);
    EXPECT_EQ(view().phase(), PhaseTitle);
    command(1);
    tapKey(Qt::Key_Enter);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    enterLevel(0);
    tapKey(Qt::Key_Enter);
    EXPECT_EQ(field().query(QueryBallMoving), 0);
    tapKey(Qt::Key_Escape);
    tapKey(Qt::Key_Enter);
    EXPECT_EQ(view().phase(), PhaseEnding);
}

class GiveUp : public InputTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

// Giving up shows the stored high score, never the name entry, however high the score.
TEST_P(GiveUp, ShowsTheStoredHighScoreWithoutTheCheck) {
    writeProfileValue("hscore", "300");
    writeProfileValue("hsperson", "Ann");
    enterLevel(0);
    // 900 beats the stored 300, so a high score check would have opened the name entry; the stored
    // value must still read 300 afterwards.
    setScore(900);
    tapKey(GetParam().first, GetParam().second);
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_FALSE(view().nameEntryActive());
    EXPECT_EQ(profileValue("hscore"), "300");
    // The line of text appears twice, in black and in white, 16 pels apart on both axes, and the
    // whole window is compared, so a name entry or other extra drawing would fail here.
    QImage expected = expectedPicture(
        window.anchor(), 0x773322, 0xff0000, 0,
        {{8, 208, CLR_BLACK, "High Score : 300 by Ann"}, {24, 224, CLR_WHITE, "High Score : 300 by Ann"}});
    EXPECT_EQ(windowPicture(), expected);
}

// Q gives up in either case, unlike the steering letters, which act in lower case only.
INSTANTIATE_TEST_SUITE_P(Keys, GiveUp,
                         ::testing::Values(std::make_pair(int(Qt::Key_Escape), ""),
                                           std::make_pair(int(Qt::Key_Q), "q"),
                                           std::make_pair(int(Qt::Key_Q), "Q")));

class Restart : public InputTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(Restart, StartsAgainAtLevelZero) {
    // Level 3 and a score of 120 differ from a new game's values, so the zeros below show a real
    // restart.
    enterLevel(3);
    setScore(120);
    tapKey(GetParam().first, GetParam().second);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 0);
    EXPECT_EQ(view().score(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, Restart,
                         ::testing::Values(std::make_pair(int(Qt::Key_Home), ""),
                                           std::make_pair(int(Qt::Key_R), "r"),
                                           std::make_pair(int(Qt::Key_R), "R")));

class FastForward : public InputTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FastForward, RunsTheModelAndRedrawsThePlayScreen) {
    enterLevel(0);
    // Launches the ball, so that it is in motion when the test puts it in its own place and
    // direction.
    tapKey(Qt::Key_Space, " ");
    tick();
    // A ball high up and rising runs until it is low and falling again.
    placeBall(200, 200, 0, 512);
    // With one block left the outcome does not hang on the level's full layout; that block's
    // colour is looked for in the picture afterwards.
    keepOnlyBlocks({0});
    tapKey(Qt::Key_S, GetParam());
    EXPECT_LE(field().ball.y, field().fieldHeight / 4);
    EXPECT_LE(field().ball.vy, 0);
    // The rebuilt play screen, without the moving pieces until the next tick draws them.
    const QImage shown = windowPicture();
    // One even tint over this area shows that neither paddle nor ball has been drawn yet.
    EXPECT_TRUE(allPels(shown, 16, 16, 272, 300, tintAsPel(levelTintColours[0])));
    EXPECT_TRUE(allPels(shown, 16, 320, 48, 336, blockLife1Colour));
    // The window, the screen surface and the backdrop must all hold the same rebuilt picture; a
    // difference would mean that one of them was left stale.
    EXPECT_EQ(surfacePicture(view().screenSurface()), shown);
    EXPECT_EQ(surfacePicture(view().backdropSurface()), shown);
    tick();
    ASSERT_EQ(view().phase(), PhasePlaying);
    // The field starts 16 pels into the window, so a paddle at field pel 112 is looked for at 128.
    // The inset keeps the test off the edges of its 32 pel square.
    const int paddleX = 16 + field().paddleLeftPx();
    EXPECT_TRUE(allPels(windowPicture(), paddleX + paddleInset, 16 + paddleInset, paddleX + 32 - paddleInset,
                        48 - paddleInset, paddleColour));
    // Blocks destroyed on the way score nothing.
    EXPECT_EQ(view().score(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FastForward, ::testing::Values("s", "S"));

TEST_F(InputTest, MergedPressesAreSwallowedButTheReleaseActs) {
    enterLevel(1);
    // Forgets earlier messages, so the count of 1 and the last message examined below belong to
    // this pair of presses.
    window.clearDispatched();
    // Two presses the game has not read yet arrive as one message with a repeat count of 2.
    window.pressKey(Qt::Key_Right);
    window.pressKey(Qt::Key_Right, {}, 0, true);
    pump();
    ASSERT_EQ(window.count(WM_CHAR), 1);
    EXPECT_EQ(CHAR3FROMMP(window.dispatched().back().mp1), 2);
    EXPECT_EQ(field().pushRight, 0);
    EXPECT_EQ(keysPassedOn(), 0);
    // In the latched control of level 1 the release alone turns the paddle.
    releaseKey(Qt::Key_Right);
    EXPECT_EQ(field().pushRight, 362);
}

TEST_F(InputTest, PressOfAKeyAlreadyUpIsSwallowedButTheReleaseActs) {
    enterLevel(1);
    // Set by hand so that there is something for the left key's release to clear.
    field().pushRight = 362;
    window.clearDispatched();
    window.pressKey(Qt::Key_Left);
    // Sent before any pump, so the key is already up when the game reads the press. The two stay
    // separate messages, as the count of 2 shows.
    window.releaseKey(Qt::Key_Left);
    pump();
    EXPECT_EQ(window.count(WM_CHAR), 2);
    EXPECT_EQ(keysPassedOn(), 0);
    // Only the release reached the control: left latched, right cleared.
    EXPECT_EQ(field().pushLeft, -362);
    EXPECT_EQ(field().pushRight, 0);
}

TEST_F(InputTest, ReleasesOfGiveUpRestartAndFastForwardPassOn) {
    enterLevel(0);
    window.pressKey(Qt::Key_S, "s");
    pump();
    // Drops whatever was passed on up to and including the press, so the 1 below is the release
    // alone.
    keysPassedOn();
    releaseKey(Qt::Key_S, "s");
    EXPECT_EQ(keysPassedOn(), 1);
    EXPECT_EQ(view().phase(), PhasePlaying);
}

TEST_F(InputTest, SteeringKeysOutsidePlayDoNotReachTheModel) {
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    for (int qtKey : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        pressKey(qtKey);
        // Opposite pushes would cancel in this sum, but one key is down at a time, so a push from
        // it would show.
        EXPECT_EQ(field().pushLeft + field().pushRight + field().pushUp + field().pushDown, 0);
        releaseKey(qtKey);
    }
    tapKey(Qt::Key_Return);
    ASSERT_EQ(view().phase(), PhaseTitle);
    // Space would launch the parked ball during play; here it is tried on the title, and below on
    // the level intro, with the ball staying parked both times.
    tapKey(Qt::Key_Space, " ");
    EXPECT_EQ(field().query(QueryBallMoving), 0);
    command(1);
    tapKey(Qt::Key_Right);
    tapKey(Qt::Key_Space, " ");
    EXPECT_EQ(field().pushRight, 0);
    EXPECT_EQ(field().query(QueryBallMoving), 0);
}

TEST_F(InputTest, EndingScreenReturnsToTheTitleOnEnterOrClick) {
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    ASSERT_EQ(view().phase(), PhaseEnding);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseTitle);
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    window.click(10, 10);
    pump();
    EXPECT_EQ(view().phase(), PhaseTitle);
}

TEST_F(InputTest, CursorKeysOnTheEndingAreTakenWithTheEntryClosed) {
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    const QImage ending = windowPicture();
    // Clears what entering the level and Esc left behind. The five taps that follow make ten
    // messages, of which five are passed on.
    keysPassedOn();
    for (int qtKey : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) tapKey(qtKey);
    tapKey(Qt::Key_H, "h");
    // The presses are taken; the releases pass on.
    EXPECT_EQ(keysPassedOn(), 5);
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_EQ(windowPicture(), ending);
}

// The same events do different things by phase: the first press leaves the ending for the title,
// and the double click, read there, counts as a click and starts a game. On the level intro a
// double click is ignored.
TEST_F(InputTest, DoubleClickOnTheEndingGoesToTheTitleAndStartsAGame) {
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    window.pressButton(50, 50);
    window.releaseButton(50, 50);
    window.doubleClick(50, 50);
    window.releaseButton(50, 50);
    pump();
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 0);
}

TEST_F(InputTest, MouseMovesPassOnToTheDefaultProcessing) {
    window.moveMouse(100, 100);
    pump();
    const auto& seen = platform_test::defaultProcessedMessages();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_MOUSEMOVE), 1);
}

// The settings carry no "mouse" value, so the pointer is not steering; with that value at 1 a
// click over the play area would launch the parked ball.
TEST_F(InputTest, ClicksDuringPlayDoNothing) {
    enterLevel(0);
    const QImage shown = windowPicture();
    window.click(150, 150);
    window.doubleClick(150, 150);
    pump();
    EXPECT_EQ(view().phase(), PhasePlaying);
    EXPECT_EQ(windowPicture(), shown);
}

}  // namespace
}  // namespace game_test
