// SPDX-License-Identifier: MIT
// The window's first paint and the full screens: title, level intro, level start, with and
// without their pictures.
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <string>

#include "mmio_image.h"
#include "platform/gpi.h"
#include "platform/win.h"
#include "tests/game/game_fixture.h"
#include "tests/support/special_files.h"

namespace game_test {
namespace {

constexpr LONG kGreenToBlack[3] = {0x00ff00, 0, 1};

class ScreensTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
    }
    // How many pels of the rectangle have the colour.
    static int countPels(const QImage& picture, int x1, int y1, int x2, int y2, QRgb colour) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += pel(picture, x, y) == colour ? 1 : 0;
        return n;
    }
    static QImage titleOn(HAB anchor, LONG a, LONG b, LONG flags) {
        return expectedPicture(anchor, a, b, flags,
                               {{8, 208, CLR_BLACK, "TORVAN"}, {24, 224, CLR_WHITE, "TORVAN"}});
    }
};

TEST_F(ScreensTest, FirstPaintFitsAndCentresTheFrameOnce) {
    openGame();
    ASSERT_TRUE(window.pumpUntil([&] { return window.count(WM_PAINT) >= 1; })) << "never painted";
    EXPECT_EQ(window.clientWidget()->width(), 420);
    EXPECT_EQ(window.clientWidget()->height(), 416);
    RECTL client{};
    ASSERT_TRUE(WinQueryWindowScreenRect(window.client(), &client));
    EXPECT_EQ(client.xLeft, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - 420) / 2);
    EXPECT_EQ(client.yBottom, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - 416) / 2);

    // The user moves the frame; later paints leave it there.
    ASSERT_TRUE(WinSetWindowPos(window.frame(), 0, 30, 40, 0, 0, SWP_MOVE));
    pump();
    RECTL moved{};
    WinQueryWindowScreenRect(window.frame(), &moved);
    const int paints = window.count(WM_PAINT);
    WinInvalidateRect(window.client(), nullptr, FALSE);
    pump();
    EXPECT_GT(window.count(WM_PAINT), paints);
    RECTL after{};
    WinQueryWindowScreenRect(window.frame(), &after);
    EXPECT_EQ(after.xLeft, moved.xLeft);
    EXPECT_EQ(after.yBottom, moved.yBottom);
    EXPECT_EQ(window.clientWidget()->width(), 420);
}

TEST_F(ScreensTest, TitleWithoutItsPictureIsTheGreenGradientWithTheName) {
    openGame();
    EXPECT_EQ(view().phase(), PhaseTitle);
    const QImage shown = windowPicture();
    EXPECT_EQ(shown, titleOn(window.anchor(), kGreenToBlack[0], kGreenToBlack[1], kGreenToBlack[2]));
    EXPECT_EQ(pel(shown, 0, 5), qRgb(0, 255, 0));
    EXPECT_EQ(pel(shown, 419, 5), qRgb(0, 1, 0));
    // The name in black on the middle baseline, the white copy 16 pels right and up.
    EXPECT_GT(countPels(shown, 8, 204, 70, 222, qRgb(0, 0, 0)), 20);
    EXPECT_GT(countPels(shown, 24, 220, 86, 238, qRgb(255, 255, 255)), 20);
    EXPECT_EQ(countPels(shown, 0, 0, 420, 190, qRgb(255, 255, 255)), 0);
}

TEST_F(ScreensTest, TitlePictureIsShownUnchangedUnderTheName) {
    ASSERT_TRUE(writeBmp(folder + "/title.bmp", solidPicture(420, 416, qRgb(10, 200, 30))));
    openGame();
    EXPECT_EQ(windowPicture(), titleOn(window.anchor(), 0x1ec80a, 0x1ec80a, 0));
}

TEST_F(ScreensTest, LevelIntroWithoutItsPictureIsTheGreenGradient) {
    openGame();
    command(1);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(windowPicture(), expectedPicture(window.anchor(), kGreenToBlack[0], kGreenToBlack[1],
                                               kGreenToBlack[2], std::vector<TextAt>{}));
}

TEST_F(ScreensTest, LevelIntroPictureIsTintedLightly) {
    ASSERT_TRUE(writeBmp(folder + "/intro0.bmp", solidPicture(420, 416, qRgb(100, 100, 100))));
    openGame();
    command(1);
    // 193/256 of the picture and 63/256 of the gradient from 0xef7faf (left) to white.
    auto expected = [](int column, int a) { return (100 * 193 + 63 * (a + (255 - a) * column / 420)) / 256; };
    for (int column : {0, 210, 419}) {
        EXPECT_EQ(windowPel(column, 0),
                  qRgb(expected(column, 0xaf), expected(column, 0x7f), expected(column, 0xef)));
        EXPECT_EQ(windowPel(column, 415), windowPel(column, 0));
    }
}

TEST_F(ScreensTest, MissingBackgroundIsTheLevelsOwnGradient) {
    Settings settings;
    settings.profile = profilePath();
    std::string text = settings.text();
    // Level 0: red at the left to blue at the right.
    text.replace(text.find("0x203040 0x203040 0"), 19, "0x0000ff 0xff0000 1");
    writeSettingsText(text);
    openGame();
    enterLevel(0);
    const QImage background = surfacePicture(view().backgroundSurface());
    EXPECT_EQ(pel(background, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pel(background, 419, 415), qRgb(1, 0, 254));
    EXPECT_EQ(windowPel(16, 100), qRgb(255 - 255 * 16 / 420, 0, 255 * 16 / 420));
}

TEST_F(ScreensTest, BackgroundPictureIsTintedStrongly) {
    ASSERT_TRUE(writeBmp(folder + "/back2.bmp", solidPicture(420, 416, qRgb(100, 100, 100))));
    openGame();
    enterLevel(2);
    // 49/256 of the picture and 207/256 of the level's (solid) tint.
    const LONG tint = levelTintColours[2];
    auto expected = [](int channel) { return (100 * 49 + 207 * channel) / 256; };
    EXPECT_EQ(windowPel(100, 100),
              qRgb(expected(tint & 0xFF), expected((tint >> 8) & 0xFF), expected((tint >> 16) & 0xFF)));
}

// With no picture at all every screen still appears: gradients, texts, frames and panel.
TEST_F(ScreensTest, EveryScreenAppearsWithEveryPictureMissing) {
    Settings settings;
    settings.chip = "no-chip.bmp";
    writeSettings(settings);
    openGame();
    EXPECT_EQ(windowPicture(),
              titleOn(window.anchor(), kGreenToBlack[0], kGreenToBlack[1], kGreenToBlack[2]));

    command(1);
    EXPECT_EQ(windowPicture(), expectedPicture(window.anchor(), kGreenToBlack[0], kGreenToBlack[1],
                                               kGreenToBlack[2], std::vector<TextAt>{}));

    enterLevel(0);
    const QImage play = windowPicture();
    EXPECT_EQ(pel(play, 14, 200), qRgb(128, 128, 128));
    EXPECT_EQ(pel(play, 274, 200), qRgb(255, 255, 255));
    // No chip sheet: the blocks leave the background as it is.
    EXPECT_TRUE(allPels(play, 16, 16, 272, 400, tintAsPel(levelTintColours[0])));
    const QImage panel = expectedPicture(window.anchor(), levelTintColours[0],
                                         {{295, 121, CLR_WHITE, "Level 0 / 4"},
                                          {295, 91, CLR_WHITE, "(^_^)/'"},
                                          {295, 61, CLR_WHITE, "Score 0"},
                                          {295, 31, CLR_WHITE, "Blocks 32 / 32"}});
    EXPECT_TRUE(sameRect(play, panel, 288, 16, 404, 136));
    tick();
    tapKey(Qt::Key_Space, " ");
    tick();
    EXPECT_TRUE(allPels(windowPicture(), 16, 16, 272, 400, tintAsPel(levelTintColours[0])));

    tapKey(Qt::Key_Escape);
    EXPECT_EQ(windowPicture(), expectedPicture(window.anchor(), 0x773322, 0xff0000, 0,
                                               {{8, 208, CLR_BLACK, "High Score : 0 by Default"},
                                                {24, 224, CLR_WHITE, "High Score : 0 by Default"}}));
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(windowPicture(),
              titleOn(window.anchor(), kGreenToBlack[0], kGreenToBlack[1], kGreenToBlack[2]));
}

// A title picture that cannot be had is replaced by the gradient at the screen's size, and the
// next screen's blank bitmap is whole again: a picture beyond the bitmap limit (1.1 KB of RLE8
// that would unpack to 16384 x 4200), a pipe, a link to /dev/zero, a folder, a file larger than
// any picture. None of them changes a file.
class BadTitlePicture : public ScreensTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadTitlePicture, GivesTheGradientAtTheScreensSize) {
    const std::string title = folder + "/title.bmp";
    if (GetParam() == "OverTheBitmapLimit") {
        std::filesystem::copy_file(TORVAN_IMAGE_FIXTURES "/malformed/refuse-rle8-over-bitmap-limit.bmp",
                                   title);
    } else {
        for (const special_files::Kind kind : special_files::allKinds()) {
            if (GetParam() == special_files::nameOf(kind)) {
                ASSERT_TRUE(special_files::make(title, kind, platform_mmio::maxPictureFileBytes + 1, "BM"));
            }
        }
    }
    const std::string before = special_files::record(folder);
    openGame();
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(view().screenSurface().width, 420u);
    EXPECT_EQ(view().screenSurface().height, 416u);
    EXPECT_EQ(windowPicture(),
              titleOn(window.anchor(), kGreenToBlack[0], kGreenToBlack[1], kGreenToBlack[2]));
    command(1);
    EXPECT_EQ(windowPicture(), expectedPicture(window.anchor(), kGreenToBlack[0], kGreenToBlack[1],
                                               kGreenToBlack[2], std::vector<TextAt>{}));
    closeGame();
    EXPECT_EQ(special_files::record(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadTitlePicture,
                         ::testing::Values("OverTheBitmapLimit", "Pipe", "ZeroLink", "Folder", "OverLarge"),
                         [](const auto& test) { return test.param; });

TEST_F(ScreensTest, EndingPictureIsShownUnderTheTexts) {
    ASSERT_TRUE(writeBmp(folder + "/ending.bmp", solidPicture(420, 416, qRgb(40, 50, 60))));
    openGame();
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(windowPicture(), expectedPicture(window.anchor(), 0x3c3228,
                                               {{8, 208, CLR_BLACK, "High Score : 0 by Default"},
                                                {24, 224, CLR_WHITE, "High Score : 0 by Default"}}));
}

TEST_F(ScreensTest, StartLevelPastTheLastLevelGoesToTheEnding) {
    openGame();
    command(1);
    WinStopTimer(window.anchor(), window.client(), 1);
    setLevel(5);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseEnding);
    // No background is loaded for a sixth level: the model still has no level.
    EXPECT_EQ(field().levelNumber, -1);
}

}  // namespace
}  // namespace game_test
