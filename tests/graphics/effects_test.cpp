// SPDX-License-Identifier: MIT
// The gradient effects on Surfaces of the real drawing services, compared byte by byte.
#include "graphics/effects.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/surface.h"
#include "tests/graphics/picture_rows.h"

namespace {

using picture_test::Bytes;
using picture_test::Picture;

// Applies the gradient functions to a bitmap, reads every pel back and compares it with values
// worked out by hand in integer arithmetic. The fill tests go through gradient, which starts from
// a 1x1 Canvas because fillGradient puts a new bitmap in place of the selected one. The tint tests
// blend into a bitmap that is already there, so the Tint fixture first writes a known pattern and
// keeps a copy to compare with. Pels are blue, green, red and row 0 is the bottom row.
constexpr LONG screenWidth = 420;
constexpr LONG screenHeight = 416;

// A created Surface with a blank bitmap of the given size.
class Canvas {
public:
    Canvas(LONG width, LONG height) {
        surface.create(1, static_cast<ULONG>(width), static_cast<ULONG>(height), 1, 24);
        surface.loadBitmapFile(nullptr);
    }
    HPS ps() const { return surface.presentationSpace; }
    Picture read() const { return picture_test::readPicture(ps()); }
    void write(const Picture& picture) { picture_test::writePicture(ps(), picture); }

private:
    Surface surface;
};

// The picture returned has the size of the bitmap fillGradient selected, not that of the 1x1
// Canvas, so callers can check the dimensions as well as the colours.
Picture gradient(LONG x0, LONG y0, LONG x1, LONG y1, LONG a, LONG b, LONG flags) {
    Canvas canvas(1, 1);
    fillGradient(canvas.ps(), x0, y0, x1, y1, a, b, flags);
    return canvas.read();
}

TEST(Gradient, TruncatesSoTheLastColumnStopsShortOfB) {
    const Picture picture = gradient(0, 0, screenWidth, screenHeight, 0x000000, 0xFFFFFF, 1);
    ASSERT_EQ(picture.width, 420u);
    ASSERT_EQ(picture.height, 416u);
    EXPECT_EQ(picture.pel(0, 0), (Bytes{0, 0, 0}));
    // Column x gets A + (B - A) * x / width, truncated: 255 * 210 / 420 = 127.5 gives 127, and
    // column 419 gives 254.4, so 254. The divisor is the width, not width - 1, so B itself is
    // never reached.
    EXPECT_EQ(picture.pel(210, 100), (Bytes{127, 127, 127}));
    EXPECT_EQ(picture.pel(419, 0), (Bytes{254, 254, 254}));
    EXPECT_EQ(picture.pel(419, 415), (Bytes{254, 254, 254}));
}

TEST(Gradient, AFallingChannelTruncatesTowardA) {
    const Picture picture = gradient(0, 0, screenWidth, screenHeight, 0x0000FF, 0x000000, 1);
    // The truncated part is the difference, which is then taken from A: column 1 loses 255 / 420 =
    // 0.6, so 0, and stays 255; column 2 loses 1.2, so 1. Rounding the final value down would
    // already give 254 in column 1.
    EXPECT_EQ(picture.pel(1, 7), (Bytes{0, 0, 255}));
    EXPECT_EQ(picture.pel(2, 7), (Bytes{0, 0, 254}));
    EXPECT_EQ(picture.pel(419, 7), (Bytes{0, 0, 1}));
}

TEST(Gradient, ChannelsAreReadAsBlueGreenRed) {
    // The colour value holds blue in its high byte and red in its low byte, so 0x0000FF is red.
    // Equal end colours make the fill flat, which lets one expected pel serve for the whole
    // picture in either direction.
    const Picture red = gradient(0, 0, 5, 3, 0x0000FF, 0x0000FF, 0);
    const Picture blue = gradient(0, 0, 5, 3, 0xFF0000, 0xFF0000, 0);
    const Picture mixed = gradient(0, 0, 5, 3, 0x123456, 0x123456, 1);
    for (ULONG y = 0; y < 3; ++y) {
        for (ULONG x = 0; x < 5; ++x) {
            EXPECT_EQ(red.pel(x, y), (Bytes{0, 0, 255}));
            EXPECT_EQ(blue.pel(x, y), (Bytes{255, 0, 0}));
            EXPECT_EQ(mixed.pel(x, y), (Bytes{0x12, 0x34, 0x56}));
        }
    }
}

TEST(Gradient, RowsRunFromTheBottomWhenBitZeroIsClear) {
    // Flags 0 and 2 must give the same result: only bit 0 chooses between columns and rows.
    for (LONG flags : {0, 2}) {
        SCOPED_TRACE(flags);
        const Picture picture = gradient(0, 0, screenWidth, screenHeight, 0x773322, 0xFF0000, flags);
        EXPECT_EQ(picture.pel(0, 0), (Bytes{0x77, 0x33, 0x22}));
        EXPECT_EQ(picture.pel(419, 0), (Bytes{0x77, 0x33, 0x22}));
        // 0x77 + (0xFF - 0x77) * 415 / 416 = 254; 0x33 - 0x33 * 415 / 416 = 1 (toward A).
        EXPECT_EQ(picture.pel(0, 415), (Bytes{254, 1, 1}));
        // The same value as in column 0, since the colour does not vary along a row.
        EXPECT_EQ(picture.pel(200, 415), (Bytes{254, 1, 1}));
    }
}

// Only the distances between the corners set the size: 100 to 130 and 50 to 70 give 30x20, just
// like 0 to 30 and 0 to 20. Swapping corners must not swap the colours either, so A stays on the
// left.
TEST(Gradient, CornersInAnyOrderGiveTheSameBitmap) {
    const Picture inOrder = gradient(0, 0, 30, 20, 0x00FF00, 0x000000, 1);
    EXPECT_EQ(gradient(30, 20, 0, 0, 0x00FF00, 0x000000, 1), inOrder);
    EXPECT_EQ(gradient(30, 0, 0, 20, 0x00FF00, 0x000000, 1), inOrder);
    EXPECT_EQ(gradient(100, 50, 130, 70, 0x00FF00, 0x000000, 1), inOrder) << "the position only orders them";
}

TEST(Gradient, ReplacesTheSelectedBitmapAndReleasesTheOldOne) {
    Canvas canvas(8, 8);
    const HBITMAP before = picture_test::selectedBitmap(canvas.ps());
    fillGradient(canvas.ps(), 0, 0, 3, 2, 0, 0xFFFFFF, 0);
    const HBITMAP after = picture_test::selectedBitmap(canvas.ps());
    EXPECT_NE(after, before);
    // The far corner is exclusive here: 0 to 3 and 0 to 2 give a 3x2 bitmap.
    EXPECT_EQ(picture_test::headerOf(after).cx, 3u);
    EXPECT_EQ(picture_test::headerOf(after).cy, 2u);
    // A zero width from headerOf is how the test recognises that the old handle no longer names a
    // bitmap.
    EXPECT_EQ(picture_test::headerOf(before).cx, 0u) << "the deselected bitmap is deleted";
}

class Tint : public ::testing::Test {
protected:
    Tint() : canvas(screenWidth, screenHeight), original(picture_test::patterned(screenWidth, screenHeight)) {
        canvas.write(original);
    }
    Canvas canvas;
    Picture original;
};

// The blend is (old * (256 - strength) + gradient * strength) / 256, so at 0 it reduces to old *
// 256 / 256 and gives back each byte exactly.
TEST_F(Tint, StrengthZeroLeavesEveryByte) {
    tintWithGradient(canvas.ps(), 0x123456, 0xFFFFFF, 1, 0);
    EXPECT_EQ(canvas.read(), original);
}

TEST_F(Tint, Strength256OrMoreGivesThePureGradient) {
    // 1000 must act like 256; used as it stands, it would give the old picture a weight of -744.
    for (LONG strength : {256, 1000}) {
        // Puts the pattern back for each strength, since the first round leaves the pure gradient
        // and a second call that did nothing would then pass.
        canvas.write(original);
        tintWithGradient(canvas.ps(), 0xef7faf, 0xffffff, 1, strength);
        EXPECT_EQ(canvas.read(), gradient(0, 0, screenWidth, screenHeight, 0xef7faf, 0xffffff, 1))
            << strength;
    }
}

TEST_F(Tint, BlendsWithTheGameWeightsAndTruncates) {
    // Replaces the fixture's pattern with one flat value. With equal end colours as well, every
    // pel blends alike and the result can be compared with a solid picture.
    Picture grey(screenWidth, screenHeight, 200);
    canvas.write(grey);
    // Black over grey 200 at 63: 200 * 193 / 256 = 150.8.
    tintWithGradient(canvas.ps(), 0, 0, 0, 63);
    EXPECT_EQ(canvas.read(), Picture(screenWidth, screenHeight, 150));
    // White over black at 207: 207 * 255 / 256 = 206.2.
    canvas.write(Picture(screenWidth, screenHeight, 0));
    tintWithGradient(canvas.ps(), 0xFFFFFF, 0xFFFFFF, 1, 207);
    EXPECT_EQ(canvas.read(), Picture(screenWidth, screenHeight, 206));
    // Each byte against its own channel: (100 * 49 + 207 * 255) / 256 = 225.3 for red, 19.1 elsewhere.
    canvas.write(Picture(screenWidth, screenHeight, 100));
    tintWithGradient(canvas.ps(), 0x0000FF, 0x0000FF, 0, 207);
    const Picture tinted = canvas.read();
    // The channels now differ, which a Picture filled with a single byte value cannot express, so
    // two opposite corners are checked instead.
    EXPECT_EQ(tinted.pel(0, 0), (Bytes{19, 19, 225}));
    EXPECT_EQ(tinted.pel(419, 415), (Bytes{19, 19, 225}));
}

TEST_F(Tint, FollowsTheGradientAcrossTheColumns) {
    canvas.write(Picture(screenWidth, screenHeight, 0));
    tintWithGradient(canvas.ps(), 0x000000, 0xFFFFFF, 1, 128);
    const Picture tinted = canvas.read();
    // Column 419 has 254 before blending: 254 * 128 / 256 = 127.
    EXPECT_EQ(tinted.pel(419, 3), (Bytes{127, 127, 127}));
    EXPECT_EQ(tinted.pel(0, 3), (Bytes{0, 0, 0}));
}

TEST(TrueColourHeaders, BothHoldTheSameTwentyFourBitFormat) {
    BITMAPINFOHEADER2 header, tableHead;
    // Different garbage in each header makes a field that was not set show up, even if one header
    // were copied from the other.
    std::memset(&header, 0xAB, sizeof(header));
    std::memset(&tableHead, 0xCD, sizeof(tableHead));
    initTrueColourHeaders(&header, &tableHead, 420, 416);
    BITMAPINFOHEADER2 expected{};
    expected.cbFix = 64;
    expected.cx = 420;
    expected.cy = 416;
    expected.cPlanes = 1;
    expected.cBitCount = 24;
    // The image size is the pel count, 420 * 416 = 174720, without the three bytes per pel. Fields
    // not named here are zero in expected, so they must be zero in both headers.
    expected.cbImage = 420 * 416;
    EXPECT_EQ(std::memcmp(&header, &expected, sizeof(expected)), 0);
    EXPECT_EQ(std::memcmp(&tableHead, &expected, sizeof(expected)), 0);
}

}  // namespace
