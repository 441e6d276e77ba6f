// SPDX-License-Identifier: MIT
// The framed outline and the font helper on memory presentation spaces of the real drawing services.
#include "graphics/draw_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpi_test.h"
#include "graphics/surface.h"
#include "tests/graphics/picture_rows.h"

namespace {

using picture_test::Bytes;
using picture_test::Picture;

// Draws on a small in-memory bitmap filled with one background colour, then reads the pels back
// and compares them as character maps, font extents or whole pictures. Canvas owns the Surface and
// supplies the presentation space that the helpers under test draw into. Pictures store row 0 at
// the bottom while maps list the top row first, so in a map of height 10 the row y is found at
// index 9 - y. Most tests build a fresh Canvas, because colour, position, font and pels all
// persist in the presentation space between calls.
const Bytes background = {0x11, 0x11, 0x11};
const Bytes white = {0xFF, 0xFF, 0xFF};
const Bytes darkGray = {0x80, 0x80, 0x80};

class Canvas {
public:
    Canvas(LONG width, LONG height) {
        // The order matters: create makes the presentation space, loadBitmapFile with null gives
        // it a blank bitmap, and only then is there something to write to. The fill 0x11 has to
        // equal the bytes of background, or map would show '?' everywhere.
        surface.create(1, static_cast<ULONG>(width), static_cast<ULONG>(height), 1, 24);
        surface.loadBitmapFile(nullptr);
        picture_test::writePicture(ps(),
                                   Picture(static_cast<ULONG>(width), static_cast<ULONG>(height), 0x11));
    }
    HPS ps() const { return surface.presentationSpace; }
    Picture read() const { return picture_test::readPicture(ps()); }

    // The picture as rows of characters, top row first: '.' background, 'd' dark grey, 'l' white.
    std::vector<std::string> map() const {
        const Picture picture = read();
        std::vector<std::string> rows;
        // y is unsigned, so it is tested before it is decremented: the body sees height - 1 down
        // to 0 and the loop ends without wrapping. A height of 0 gives no rows.
        for (ULONG y = picture.height; y-- > 0;) {
            std::string row;
            for (ULONG x = 0; x < picture.width; ++x) {
                const Bytes pel = picture.pel(x, y);
                // A colour other than the three expected ones becomes '?', which no expected map
                // contains, so a stray colour fails the comparison.
                row += pel == background ? '.' : pel == darkGray ? 'd' : pel == white ? 'l' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    Surface surface;
};

// The frame for corners (2,2) and (7,6), both inclusive: columns 2 to 7 and rows 2 to 6. Where
// edges meet, the light one wins, so the dark edges must be drawn first.
const std::vector<std::string> sunkFrame = {
    "..........",  //
    "..........",  //
    "..........",  //
    "..dddddl..",  // y = 6: the top edge, its right end overdrawn by the right edge
    "..d....l..",  //
    "..d....l..",  //
    "..d....l..",  //
    "..llllll..",  // y = 2: the bottom edge, ending on the left edge's start
    "..........",  //
    "..........",  //
};

TEST(DrawFrameRect, DarkOnTheLeftAndTopLightOnTheRightAndBottom) {
    // The same two corners in all four orders; each must give the same frame, with dark on the
    // left and top whichever corner comes first.
    const LONG corners[][4] = {{2, 2, 7, 6}, {7, 6, 2, 2}, {2, 6, 7, 2}, {7, 2, 2, 6}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " " << c[2] << "," << c[3]);
        Canvas canvas(10, 10);
        drawFrameRect(canvas.ps(), c[0], c[1], c[2], c[3], CLR_WHITE, CLR_DARKGRAY);
        EXPECT_EQ(canvas.map(), sunkFrame);
    }
}

// With equal x or equal y, opposite edges fall on the same pels. The light edges come last and
// cover the dark ones, so no 'd' remains: here column 4, y 2 to 6, which is map rows 3 to 7.
TEST(DrawFrameRect, EqualCoordinatesDrawOneLineEndingLight) {
    Canvas vertical(10, 10);
    drawFrameRect(vertical.ps(), 4, 2, 4, 6, CLR_WHITE, CLR_DARKGRAY);
    EXPECT_EQ(vertical.map(), (std::vector<std::string>{
                                  "..........", "..........", "..........", "....l.....", "....l.....",
                                  "....l.....", "....l.....", "....l.....", "..........", ".........."}));
    Canvas horizontal(10, 4);
    drawFrameRect(horizontal.ps(), 1, 1, 8, 1, CLR_WHITE, CLR_DARKGRAY);
    EXPECT_EQ(horizontal.map(),
              (std::vector<std::string>{"..........", "..........", ".llllllll.", ".........."}));
}

TEST(DrawFrameRect, LeavesThePositionAtTheLowerLeftAndTheLightColourCurrent) {
    Canvas canvas(10, 10);
    drawFrameRect(canvas.ps(), 7, 6, 2, 2, CLR_WHITE, CLR_DARKGRAY);
    EXPECT_EQ(GpiQueryColor(canvas.ps()), CLR_WHITE);
    // The line should run from (2,2) straight up to (2,9), which is map rows 7 to 0. It also
    // repaints the dark left edge at y 3 to 6; had the position been left at the upper left, part
    // of that edge would still be dark.
    POINTL up{2, 9};
    GpiLine(canvas.ps(), &up);  // from the position left behind, in the current colour
    const std::vector<std::string> map = canvas.map();
    for (int row = 0; row <= 7; ++row) EXPECT_EQ(map[row][2], 'l') << "row " << row;
}

platform_test::FontExtents extentsOf(HPS ps) {
    platform_test::FontExtents extents;
    // An ASSERT cannot be used in a function that returns a value, so a failed query is recorded
    // and the caller carries on.
    EXPECT_TRUE(platform_test::currentFontExtents(ps, &extents));
    return extents;
}

// What a text draws, as bytes.
Picture textPicture(Canvas& canvas) {
    // The text starts six rows up, leaving room for the tail of the 'g'. The length 5 is passed
    // separately and must match the string, space included.
    POINTL at{2, 6};
    GpiSetColor(canvas.ps(), CLR_WHITE);
    GpiCharStringAt(canvas.ps(), &at, 5, "Hgw 7");
    return canvas.read();
}

// Going from 20 to 16 and back to 20 shows that a new selection replaces the current font, and
// that an earlier size returns with the same ascent and descent, not merely the same sum.
TEST(SelectFont, MakesTheRequestedSizeCurrentAgainAndAgain) {
    Canvas canvas(80, 30);
    const platform_test::FontExtents defaults = extentsOf(canvas.ps());
    selectFont(canvas.ps(), "Tms Rmn", 20, 7);
    const platform_test::FontExtents text = extentsOf(canvas.ps());
    EXPECT_EQ(text.ascent + text.descent, 20);
    selectFont(canvas.ps(), "Tms Rmn", 16, 5);
    const platform_test::FontExtents small = extentsOf(canvas.ps());
    EXPECT_LE(small.ascent + small.descent, 16);
    EXPECT_GE(small.ascent + small.descent, 14);
    selectFont(canvas.ps(), "Tms Rmn", 20, 7);
    const platform_test::FontExtents again = extentsOf(canvas.ps());
    EXPECT_EQ(again.ascent, text.ascent);
    EXPECT_EQ(again.descent, text.descent);
    EXPECT_NE(defaults.ascent + defaults.descent, 20) << "the default font is another size";
}

TEST(SelectFont, ANullFaceGivesTheDefaultFontBack) {
    Canvas plain(80, 30);
    const Picture defaultText = textPicture(plain);

    Canvas canvas(80, 30);
    selectFont(canvas.ps(), "Tms Rmn", 20, 7);
    const Picture styled = textPicture(canvas);
    // If the styled text looked like the default text, the comparison after the reset would prove
    // nothing.
    EXPECT_NE(styled, defaultText);
    // Wipes the styled text first, since the next text is drawn at the same place and would
    // otherwise mix with its pels.
    picture_test::writePicture(canvas.ps(), Picture(80, 30, 0x11));
    selectFont(canvas.ps(), nullptr, 0, 0);
    EXPECT_EQ(textPicture(canvas), defaultText);
    EXPECT_EQ(GpiSetCharSet(canvas.ps(), 1), FALSE) << "set 1 is deleted";
}

TEST(SelectFont, AFaceTooLongForTheRecordIsCutNotOverrun) {
    Canvas canvas(80, 30);
    const std::string face(60, 'x');
    EXPECT_EQ(selectFont(canvas.ps(), face.c_str(), 20, 7), TRUE);
    // The overlong name must still lead to a font of the requested height, not just to a
    // successful return.
    EXPECT_EQ(extentsOf(canvas.ps()).ascent + extentsOf(canvas.ps()).descent, 20);
}

}  // namespace
