// SPDX-License-Identifier: MIT
// The play screen and the timer tick: what the window, the back buffer and the backdrop show.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/win.h"
#include "sound_test.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

// Picture colours are compared as whole QRgb values, 0xAARRGGBB, so the expected colours carry the
// opaque top byte 0xFF.
constexpr QRgb kLight = 0xFFFFFFFF;
constexpr QRgb kDark = 0xFF808080;

// Opens a fresh game window for each test and compares the pictures it yields with expected ones.
// A test usually enters a level, edits the field directly (ball, blocks, score), sends a tick by
// hand, and then reads the window, the back buffer (screenSurface) and the backdrop
// (backdropSurface). A tick works on whatever the model holds at that moment, so edits must come
// before the tick whose effect is checked. Coordinates have their origin at the lower left.
class PlayTest : public GameTest {
protected:
    // The settings are written before the game opens, so that they are in place when the window
    // starts.
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
        openGame();
    }

    // The level indexes the tint table directly, without a range check: pass 0 to 4.
    QRgb background(int level) const { return tintAsPel(levelTintColours[level]); }
    // The panel line's rectangle as the game should draw it over the level's background.
    void expectPanelLine(const QImage& shown, int line, const std::string& text) {
        const int bottom = layout::panelBottom + (3 - line) * layout::panelLineHeight;
        // A whole picture is built, but just the line's own rectangle is compared, so a failure
        // points to that line whatever the rest of the window shows. The % 5 wraps index 5 to tint
        // 0; a negative index would stay negative and must not get here.
        QImage expected = expectedPicture(
            window.anchor(), levelTintColours[view().levelIndex() % 5],
            {{layout::panelLeft + layout::fontWidth, bottom + layout::panelLineHeight / 2, CLR_WHITE, text}});
        EXPECT_TRUE(sameRect(shown, expected, layout::panelLeft, bottom,
                             layout::panelLeft + layout::panelWidth, bottom + layout::panelLineHeight))
            << "line " << line << ": " << text;
    }
    // The screen rectangle of block i.
    void blockRect(int i, int* x, int* y) {
        *x = layout::playAreaLeft + field().blockLeftPx(i);
        *y = layout::playAreaBottom + field().blockBottomPx(i);
    }
    // left and bottom are the corner of the paddle's 32 x 32 picture. Its margin of paddleInset
    // pels is left out of the check because the background shows through there.
    bool paddleShownAt(const QImage& picture, int left, int bottom) {
        return allPels(picture, left + paddleInset, bottom + paddleInset, left + 32 - paddleInset,
                       bottom + 32 - paddleInset, paddleColour);
    }
    // Tones asked for before this call are dropped, so a test can count those of its own ticks
    // from zero. Call it before the tick that should beep.
    void holdSoundOn() {
        command(7);
        platform_test::clearRequestedTones();
    }
};

TEST_F(PlayTest, LevelStartComposesFrameBlocksAndPanel) {
    enterLevel(1);
    const QImage shown = windowPicture();
    // The play-area frame: dark left and top edges, light right and bottom edges.
    EXPECT_EQ(pel(shown, 14, 200), kDark);
    // One pel is probed on each side, away from the corners where a light and a dark edge meet.
    EXPECT_EQ(pel(shown, 100, 402), kDark);
    EXPECT_EQ(pel(shown, 274, 200), kLight);
    EXPECT_EQ(pel(shown, 100, 14), kLight);
    // The panel frame likewise, from (287, 15) to (405, 143).
    EXPECT_EQ(pel(shown, 287, 100), kDark);
    EXPECT_EQ(pel(shown, 350, 143), kDark);
    EXPECT_EQ(pel(shown, 405, 100), kLight);
    EXPECT_EQ(pel(shown, 350, 15), kLight);
    // The striped wall: rows of one hit in the upper cell's colour, rows of two in the lower's.
    for (int i = 0; i < 32; ++i) {
        int x, y;
        blockRect(i, &x, &y);
        // Eight blocks make a row: blocks 0 to 7 give 0 and the first colour, block 8 gives 8 / 8
        // = 1 and the second, block 16 gives 2 % 2 = 0 and the first again.
        const QRgb colour = (i / 8) % 2 == 0 ? blockLife1Colour : blockLife2Colour;
        EXPECT_TRUE(allPels(shown, x, y, x + 32, y + 16, colour)) << "block " << i;
    }
    // Below the wall the tinted background; the parked ball and the paddle are not drawn yet.
    EXPECT_TRUE(allPels(shown, 16, 16, 272, 200, background(1)));
    expectPanelLine(shown, 0, "Level 1 / 4");
    expectPanelLine(shown, 1, "(^o^)");
    expectPanelLine(shown, 2, "Score 0");
    expectPanelLine(shown, 3, "Blocks 32 / 32");
    // What the window shows is the back buffer and the backdrop.
    EXPECT_EQ(surfacePicture(view().screenSurface()), shown);
    // Whole pictures can be equal here because no tick has run. Once the paddle is drawn, the
    // window and the backdrop differ.
    EXPECT_EQ(surfacePicture(view().backdropSurface()), shown);
}

struct FaceCase {
    int level;
    const char* levelLine;
    const char* face;
};

// Each case is a test of its own with its own SetUp, so no level sees a window that another level
// has used.
class PanelFaces : public PlayTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(PanelFaces, LevelLineAndFace) {
    enterLevel(GetParam().level);
    expectPanelLine(windowPicture(), 0, GetParam().levelLine);
    expectPanelLine(windowPicture(), 1, GetParam().face);
}

INSTANTIATE_TEST_SUITE_P(Levels, PanelFaces,
                         ::testing::Values(FaceCase{0, "Level 0 / 4", "(^_^)/'"},
                                           FaceCase{1, "Level 1 / 4", "(^o^)"},
                                           FaceCase{2, "Level 2 / 4", "<(@_@)>"},
                                           FaceCase{3, "Level 3 / 4", "(T-T)"},
                                           FaceCase{4, "Level 4 / 4", "(x x)"}));

TEST_F(PlayTest, FaceOutsideTheLevelsIsTheDefault) {
    enterLevel(0);
    // These are the nearest values outside the levels 0 to 4, one past each end.
    for (int index : {5, -1}) {
        setLevel(index);
        // Setting the index redraws nothing by itself; the Rebuild pass draws the panel again from
        // the new index.
        game->redrawScreen(RedrawPass::Rebuild);
        const int bottom = layout::panelBottom + 2 * layout::panelLineHeight;
        // The background is still level 0's, since only the index was changed. expectPanelLine
        // can't be used here: it would look up the tint with -1 % 5, which is -1 in C++.
        QImage expected = expectedPicture(window.anchor(), levelTintColours[0],
                                          {{layout::panelLeft + layout::fontWidth,
                                            bottom + layout::panelLineHeight / 2, CLR_WHITE, "(^_^)/"}});
        EXPECT_TRUE(sameRect(windowPicture(), expected, layout::panelLeft, bottom,
                             layout::panelLeft + layout::panelWidth, bottom + layout::panelLineHeight))
            << index;
    }
}

TEST_F(PlayTest, FirstTickDrawsThePaddleWithTransparentSurroundings) {
    enterLevel(0);
    tick();
    const QImage shown = windowPicture();
    // The paddle starts centred: the play area spans x 16 to 272 with its middle at 144, and 144
    // less half of 32 is 128.
    EXPECT_TRUE(paddleShownAt(shown, 128, 16));
    // Around the opaque middle the backdrop shows through.
    EXPECT_TRUE(allPels(shown, 128, 16, 160, 16 + paddleInset, background(0)));
    EXPECT_TRUE(allPels(shown, 128, 16, 128 + paddleInset, 48, background(0)));
    EXPECT_TRUE(paddleShownAt(surfacePicture(view().screenSurface()), 128, 16));
    // The same square holds plain background in the backdrop, which is what a later tick needs to
    // erase the paddle.
    EXPECT_TRUE(allPels(surfacePicture(view().backdropSurface()), 128, 16, 160, 48, background(0)));
}

TEST_F(PlayTest, MovingPiecesAreErasedAndRedrawnWithoutTouchingTheBackdrop) {
    enterLevel(0);
    tick();
    // The ball is parked until it is launched, and a parked ball isn't drawn, so the launch has to
    // come before the ball's picture can be checked.
    pressKey(Qt::Key_Space, " ");
    releaseKey(Qt::Key_Space, " ");
    ASSERT_EQ(field().query(QueryBallMoving), 1);
    pressKey(Qt::Key_Right);
    for (int i = 0; i < 3; ++i) tick();
    releaseKey(Qt::Key_Right);

    const int paddleX = layout::playAreaLeft + field().paddleLeftPx();
    const int paddleY = layout::playAreaBottom + field().paddleBottomPx();
    const int ballX = layout::playAreaLeft + field().ballLeftPx();
    const int ballY = layout::playAreaBottom + field().ballBottomPx();
    // Three ticks of four steps, each 2 pels: 128 + 24 = 152.
    EXPECT_EQ(paddleX, 128 + 3 * 4 * 2);
    const QImage shown = windowPicture();
    EXPECT_TRUE(paddleShownAt(shown, paddleX, paddleY));
    EXPECT_TRUE(allPels(shown, ballX + ballInset, ballY + ballInset, ballX + 16 - ballInset,
                        ballY + 16 - ballInset, ballLife2Colour));
    // The paddle's first place is erased again.
    EXPECT_TRUE(allPels(shown, 128 + paddleInset, 16 + paddleInset, paddleX + paddleInset, 48 - paddleInset,
                        background(0)));
    // After a tick the back buffer holds the moving pieces too, so the whole pictures agree.
    EXPECT_EQ(surfacePicture(view().screenSurface()), shown);
    // The backdrop holds neither piece: it is the play area's background wherever they went.
    const QImage backdrop = surfacePicture(view().backdropSurface());
    EXPECT_TRUE(allPels(backdrop, 16, 16, 272, 200, background(0)));
}

TEST_F(PlayTest, BallIsDrawnByItsLife) {
    enterLevel(0);
    tapKey(Qt::Key_Space, " ");
    tick();
    // The position is read anew on each call, because the ball moves with every tick between the
    // checks.
    auto ballColourShown = [&](QRgb colour) {
        const int x = layout::playAreaLeft + field().ballLeftPx();
        const int y = layout::playAreaBottom + field().ballBottomPx();
        return allPels(windowPicture(), x + ballInset, y + ballInset, x + 16 - ballInset, y + 16 - ballInset,
                       colour);
    };
    EXPECT_TRUE(ballColourShown(ballLife2Colour));
    // The life is set in the model, and the next tick draws the ball in the colour that goes with
    // it.
    field().ball.life = 1;
    tick();
    EXPECT_TRUE(ballColourShown(ballLife1Colour));
    // Above 2 the ball is not drawn: its place shows the back buffer without it.
    field().ball.life = 3;
    tick();
    EXPECT_TRUE(ballColourShown(background(0)));
}

TEST_F(PlayTest, ParkedBallIsNeverDrawn) {
    enterLevel(0);
    for (int i = 0; i < 3; ++i) tick();
    // Both redraw passes are tried as well as the ticks, since each of them could draw the ball by
    // its own path.
    game->redrawScreen(RedrawPass::Sprites);
    game->redrawScreen(RedrawPass::Rebuild);
    for (const QImage& picture : {windowPicture(), surfacePicture(view().screenSurface())}) {
        int ballPels = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // The alpha byte is forced to 0xFF so that the colour bytes alone decide the
                // comparison.
                const QRgb colour = picture.pixel(x, y) | 0xFF000000;
                ballPels += colour == ballLife1Colour || colour == ballLife2Colour ? 1 : 0;
            }
        EXPECT_EQ(ballPels, 0);
    }
}

TEST_F(PlayTest, HitErasesTheBlockScoresAndRedrawsTwoPanelLines) {
    enterLevel(0);
    holdSoundOn();
    tick();
    // Taken after the first tick, so that it differs from the later picture just by what the hit
    // causes.
    const QImage before = surfacePicture(view().screenSurface());
    // The ball goes straight up at 512 units a step. With 256 units to a pel that is 2 pels a step
    // and 8 in the tick, enough to reach block 24 above it.
    placeBall(16, 246, 0, 512);
    tick();
    EXPECT_EQ(field().blocks[24].life, 0);
    EXPECT_EQ(view().score(), 5);
    int x, y;
    blockRect(24, &x, &y);
    EXPECT_TRUE(allPels(windowPicture(), x, y, x + 32, y + 16, background(0)));
    EXPECT_TRUE(allPels(surfacePicture(view().screenSurface()), x, y, x + 32, y + 16, background(0)));
    EXPECT_TRUE(allPels(surfacePicture(view().backdropSurface()), x, y, x + 32, y + 16, background(0)));
    blockRect(25, &x, &y);
    // The neighbouring block must survive: erasing has to stop at the edge of block 24.
    EXPECT_TRUE(allPels(windowPicture(), x, y, x + 32, y + 16, blockLife1Colour));
    expectPanelLine(windowPicture(), 2, "Score 5");
    expectPanelLine(windowPicture(), 3, "Blocks 31 / 32");
    // The back buffer gets the two lines too, so that a repaint shows them.
    expectPanelLine(surfacePicture(view().screenSurface()), 2, "Score 5");
    expectPanelLine(surfacePicture(view().screenSurface()), 3, "Blocks 31 / 32");
    // The rectangle covers the upper two panel lines, compared with the picture from before the
    // hit.
    EXPECT_TRUE(sameRect(surfacePicture(view().screenSurface()), before, 288, 76, 404, 136))
        << "the level and face lines are left alone";
    ASSERT_EQ(platform_test::requestedTones().size(), 1u);
    EXPECT_EQ(platform_test::requestedTones()[0].frequency, 1760u);
    EXPECT_EQ(platform_test::requestedTones()[0].durationMs, 20u);
}

TEST_F(PlayTest, HitAfterTouchingTheBottomScoresTwo) {
    enterLevel(0);
    placeBall(16, 246, 0, 512);
    // Life 1 stands for a ball that has touched the bottom once. The same hit then scores 2
    // instead of 5.
    field().ball.life = 1;
    tick();
    EXPECT_EQ(view().score(), 2);
    expectPanelLine(windowPicture(), 2, "Score 2");
}

TEST_F(PlayTest, TwoHittingStepsScoreTwiceAndBeepOnce) {
    enterLevel(0);
    holdSoundOn();
    // Taking out blocks 25 and 26 opens a gap of 64 pels between blocks 24 and 27, in which the
    // ball can bounce from one to the other.
    field().blocks[25].life = 0;
    field().blocks[26].life = 0;
    Sprite& ball = field().ball;
    // Sizes are in units of 1/256 pel, so 8 << 8 is 8 pels. At 36 pels a step the small ball
    // crosses the gap within the four steps of one tick.
    ball.width = ball.height = 8 << 8;
    placeBall(60, 264, 36 << 8, 0);
    tick();
    EXPECT_EQ(field().blocks[24].life, 0);
    EXPECT_EQ(field().blocks[27].life, 0);
    // Two hits at 5 points each, yet one tone for the whole tick.
    EXPECT_EQ(view().score(), 10);
    EXPECT_EQ(platform_test::requestedTones().size(), 1u);
    // 32 blocks less the two taken out beforehand and the two hit.
    expectPanelLine(windowPicture(), 3, "Blocks 28 / 32");
}

TEST_F(PlayTest, SoundOffStaysSilentButUpdatesThePanel) {
    command(8);
    enterLevel(0);
    placeBall(16, 246, 0, 512);
    tick();
    EXPECT_EQ(view().score(), 5);
    expectPanelLine(windowPicture(), 2, "Score 5");
    // A lost ball is the second event that beeps with the sound on, so the silence is checked for
    // both.
    placeBall(200, 9, 0, -512);
    field().ball.life = 1;
    tick();
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_TRUE(platform_test::requestedTones().empty());
}

TEST_F(PlayTest, EveryTickStepsTheModelFourTimes) {
    enterLevel(0);
    pressKey(Qt::Key_Right);
    const int start = field().paddle.x;
    tick();
    // The model's own units are read here, not pels: four steps of 512 make 2048, or 8 pels a
    // tick.
    EXPECT_EQ(field().paddle.x - start, 4 * 512);
    tick();
    EXPECT_EQ(field().paddle.x - start, 8 * 512);
}

TEST_F(PlayTest, ClearedLevelLeadsToTheNextIntro) {
    enterLevel(2);
    // The level is cleared in the model alone; the tick has to notice that no block is left.
    keepOnlyBlocks({});
    tick();
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 3);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhasePlaying);
    // The index has moved on by the time the intro shows. Starting play must then set up the field
    // for that same level.
    EXPECT_EQ(field().levelNumber, 3);
    expectPanelLine(windowPicture(), 0, "Level 3 / 4");
}

// Kept: the old game's 440 Hz for 99 ms.
TEST_F(PlayTest, LostBallBeepsAndEndsTheGame) {
    enterLevel(0);
    holdSoundOn();
    setScore(40);
    // The ball is just above the bottom and falling. With life 1 the touch costs its last life
    // within this tick.
    placeBall(200, 9, 0, -512);
    field().ball.life = 1;
    tick();
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_FALSE(view().nameEntryActive());
    ASSERT_EQ(platform_test::requestedTones().size(), 1u);
    EXPECT_EQ(platform_test::requestedTones()[0].frequency, 440u);
    EXPECT_EQ(platform_test::requestedTones()[0].durationMs, 99u);
    // The ending compares the score with the floor: 40 is no high score.
    QImage expected = expectedPicture(window.anchor(), 0x773322, 0xff0000, 0,
                                      {{8, 104, CLR_WHITE, " Score : 40"},
                                       {24, 120, CLR_DARKGRAY, " Score : 40"},
                                       {8, 208, CLR_WHITE, "High Score : 200 by Default"},
                                       {24, 224, CLR_DARKGRAY, "High Score : 200 by Default"}});
    EXPECT_EQ(windowPicture(), expected);
    // The timer has stopped: ticks change nothing now.
    tick();
    EXPECT_EQ(windowPicture(), expected);
}

TEST_F(PlayTest, ClearAndLossInOneTickEndWithTheLevelCounted) {
    enterLevel(1);
    keepOnlyBlocks({});
    placeBall(200, 9, 0, -512);
    field().ball.life = 1;
    tick();
    // The loss wins over the next intro, but the cleared level still counts: the index goes from 1
    // to 2.
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_EQ(view().levelIndex(), 2);
}

TEST_F(PlayTest, FifthLevelClearedShowsTheLastIntroThenTheEnding) {
    // The intro picture is black, so the pel checked below holds the tint alone. Its red is 0xaf *
    // 63 / 256 = 11025 / 256 = 43; multiplying first matters, as 63 / 256 is 0 in whole numbers.
    ASSERT_TRUE(writeBmp(folder + "/intro5.bmp",
                         solidPicture(layout::screenWidth, layout::screenHeight, qRgb(0, 0, 0))));
    enterLevel(4);
    setScore(500);
    keepOnlyBlocks({});
    tick();
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 5);
    // A black picture tinted with the intro gradient: 63/256 of the gradient's colour.
    EXPECT_EQ(windowPel(0, 300), qRgb(0xaf * 63 / 256, 0x7f * 63 / 256, 0xef * 63 / 256));
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseEnding);
    // The check found 500 above the floor.
    EXPECT_TRUE(view().nameEntryActive());
}

TEST_F(PlayTest, RealTimerDrivesPlayUntilTheEnding) {
    // The first Return leaves the title for the intro, the second starts play.
    tapKey(Qt::Key_Return);
    tapKey(Qt::Key_Return);  // the release launches the ball
    ASSERT_EQ(view().phase(), PhasePlaying);
    const int ballY = field().ball.y;
    // Timer messages from the title and intro must not count towards the two ticks awaited.
    window.clearDispatched();
    ASSERT_TRUE(window.pumpUntil([&] { return window.count(WM_TIMER) >= 2; }))
        << "the timer never ticked twice";
    EXPECT_GT(field().ball.y, ballY);
    tapKey(Qt::Key_Escape);
    // Cleared after Esc, so that a tick from play isn't taken for one that came after the ending.
    window.clearDispatched();
    window.pump(160);
    EXPECT_EQ(window.count(WM_TIMER), 0);
}

TEST_F(PlayTest, TicksOutsidePlayChangeNothing) {
    auto unchangedByTicks = [&](const char* where) {
        const QImage before = windowPicture();
        const int score = view().score();
        // Several ticks are sent, so that a change that needs more than one would show too.
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_EQ(windowPicture(), before) << where;
        EXPECT_EQ(view().score(), score) << where;
    };
    unchangedByTicks("title");
    command(1);
    unchangedByTicks("intro");
    tapKey(Qt::Key_Return);
    tapKey(Qt::Key_Escape);
    ASSERT_EQ(view().phase(), PhaseEnding);
    unchangedByTicks("ending");
}

TEST_F(PlayTest, RedrawOnTitleAndEndingChangesNothing) {
    const QImage title = windowPicture();
    game->redrawScreen(RedrawPass::Sprites);
    game->redrawScreen(RedrawPass::Rebuild);
    EXPECT_EQ(windowPicture(), title);
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    const QImage ending = windowPicture();
    game->redrawScreen(RedrawPass::Sprites);
    game->redrawScreen(RedrawPass::Rebuild);
    EXPECT_EQ(windowPicture(), ending);
}

TEST_F(PlayTest, SpritesAndPanelPassLeavesTheBackBufferWithoutSprites) {
    enterLevel(0);
    tick();
    tapKey(Qt::Key_Space, " ");
    tick();
    // Taken with the ball launched and both pieces on the screen, so it serves as the picture of
    // the play area without them.
    const QImage backdrop = surfacePicture(view().backdropSurface());
    game->redrawScreen(RedrawPass::Sprites);
    const int paddleX = layout::playAreaLeft + field().paddleLeftPx();
    const int paddleY = layout::playAreaBottom + field().paddleBottomPx();
    EXPECT_TRUE(paddleShownAt(windowPicture(), paddleX, paddleY));
    // This pass differs from a tick: the pieces show in the window while the back buffer's play
    // area stays equal to the backdrop.
    EXPECT_TRUE(sameRect(surfacePicture(view().screenSurface()), backdrop, 16, 16, 272, 200));
}

TEST_F(PlayTest, OtherDrawModesAndLinesDrawNothing) {
    enterLevel(0);
    tick();
    tapKey(Qt::Key_Space, " ");
    tick();
    const QImage shown = windowPicture();
    const QImage screen = surfacePicture(view().screenSurface());
    // Values outside the enumerations, as a cast could make them.
    for (int mode : {-1, 2, 7}) {
        // Each drawing call gets the value in turn, and the pictures are compared after the last
        // one, so a failure doesn't say which call drew.
        game->drawPaddle(static_cast<DrawMode>(mode));
        game->drawBall(static_cast<DrawMode>(mode));
        game->drawBlocks(static_cast<DrawMode>(mode));
        game->redrawScreen(static_cast<RedrawPass>(mode));
    }
    for (int line : {-2, 4, 100})
        game->drawPanelLine(view().screenSurface().presentationSpace, static_cast<PanelLine>(line));
    EXPECT_EQ(windowPicture(), shown);
    EXPECT_EQ(surfacePicture(view().screenSurface()), screen);
}

TEST_F(PlayTest, RepaintShowsTheBackBuffer) {
    enterLevel(0);
    placeBall(16, 246, 0, 512);
    tick();
    // A null rectangle invalidates the whole window, and pumping lets the paint message arrive
    // before the picture is taken.
    WinInvalidateRect(window.client(), nullptr, FALSE);
    pump();
    // A repaint during play shows the panel as the last hit left it.
    expectPanelLine(windowPicture(), 2, "Score 5");
    expectPanelLine(windowPicture(), 3, "Blocks 31 / 32");
    EXPECT_EQ(windowPicture(), surfacePicture(view().screenSurface()));
}

}  // namespace
}  // namespace game_test
