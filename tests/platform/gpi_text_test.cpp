// SPDX-License-Identifier: MIT
// Logical fonts and text on memory presentation spaces. No application object is made here: the
// drawing services bring up what fonts need by themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "gpi_test.h"
#include "tests/platform/gpi_fixture.h"

using namespace gpi_test;

namespace {

// Checks logical fonts and text by drawing and then measuring the pels that changed. selectFont
// defines a font under id 1 and makes it current, drawOnWhite clears the picture and draws a
// string, and inkOf reduces the result to bounds and a count. The tests hold these against the
// extents reported for the current font, or against a second drawing, so no reference pictures are
// stored. The font belongs to the space, which is why each test sets up its own.
constexpr uint32_t white = 0xFFFFFF;

FATTRS fontAttributes(const char* face, LONG height, LONG width) {
    FATTRS attrs{};
    attrs.usRecordLength = sizeof attrs;
    // Copies at most one byte less than the field; the zeroed structure then supplies the end of
    // the string.
    std::strncpy(attrs.szFacename, face, sizeof attrs.szFacename - 1);
    attrs.lMaxBaselineExt = height;
    attrs.lAveCharWidth = width;
    attrs.fsFontUse = FATTR_FONTUSE_NOMIX;
    return attrs;
}

// Always uses id 1, so a second call on the same space redefines the font. The match is returned
// unchecked, for callers that care about it.
LONG selectFont(HPS ps, const char* face, LONG height, LONG width) {
    FATTRS attrs = fontAttributes(face, height, width);
    const LONG match = GpiCreateLogFont(ps, nullptr, 1, &attrs);
    EXPECT_TRUE(GpiSetCharSet(ps, 1));
    return match;
}

struct Ink {
    // The bounds start inside out, so the first changed pel sets all four. With no ink, left stays
    // greater than right, so check any() before relying on them.
    LONG left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    int pels = 0;
    bool any() const { return pels > 0; }
};

// The bounds of the pels that differ from the picture before.
Ink inkOf(const Rows& before, const Rows& after) {
    Ink ink;
    for (LONG y = 0; y < after.height; ++y)
        for (LONG x = 0; x < after.width; ++x)
            if (after.bgr(x, y) != before.bgr(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::min(ink.bottom, y);
                ink.top = std::max(ink.top, y);
                ++ink.pels;
            }
    return ink;
}

// Wipes whatever the space held. Text drawn in white would count as no ink, since only differences
// from the cleared picture are seen.
Ink drawOnWhite(MemorySpace& space, const std::string& text, POINTL at, LONG colour = CLR_BLACK) {
    space.fill(0xFF, 0xFF, 0xFF);
    const Rows before = space.read();
    GpiSetColor(space.ps(), colour);
    EXPECT_EQ(GpiCharStringAt(space.ps(), &at, static_cast<LONG>(text.size()), text.c_str()), GPI_OK);
    return inkOf(before, space.read());
}

TEST(Text, LowestInkOfACapitalSitsOnTheBaselineAndAscentBoundsTheTop) {
    MemorySpace space(60, 40);
    ASSERT_EQ(selectFont(space.ps(), "Tms Rmn", 20, 7), FONT_MATCH);
    platform_test::FontExtents extents;
    ASSERT_TRUE(platform_test::currentFontExtents(space.ps(), &extents));
    const Ink e = drawOnWhite(space, "E", {10, 12});
    ASSERT_TRUE(e.any());
    // The y of the start point is itself the lowest row of a capital.
    EXPECT_EQ(e.bottom, 12);
    // The ascent counts the baseline row: an ascent of 16 would allow rows 12 to 27.
    EXPECT_LE(e.top, 12 + extents.ascent - 1);
    EXPECT_GE(e.top, 12 + 8) << "a capital of a 20-pel font is well above 8 pels";
    EXPECT_GE(e.left, 10);
    EXPECT_LE(e.left, 12);

    const Ink g = drawOnWhite(space, "g", {10, 12});
    EXPECT_LT(g.bottom, 12) << "a descender reaches under the baseline";
    // The descent counts the rows below it: a descent of 4 would allow rows 8 to 11.
    EXPECT_GE(g.bottom, 12 - extents.descent);
}

TEST(Text, GlyphsAreTheExactColourAndTheBackgroundStays) {
    MemorySpace space(200, 40);
    selectFont(space.ps(), "Tms Rmn", 20, 7);
    Rows background(200, 40);
    background.randomise(11);
    // Random pels that happen to be white are blackened, so white ink always shows as a change.
    for (LONG x = 0; x < 200; ++x)
        for (LONG y = 0; y < 40; ++y)
            if (background.bgr(x, y) == white) background.set(x, y, 0, 0, 0);
    space.write(background);
    GpiSetColor(space.ps(), CLR_WHITE);
    POINTL at{5, 10};
    const char text[] = "Score 12345 (^_^)/'";
    // The size of the array includes the terminating zero, which must not be drawn.
    ASSERT_EQ(GpiCharStringAt(space.ps(), &at, static_cast<LONG>(sizeof text - 1), text), GPI_OK);
    const Rows after = space.read();
    int changed = 0;
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 200; ++x) {
            if (after.bgr(x, y) == background.bgr(x, y)) continue;
            ++changed;
            // Smoothed glyph edges would leave mixed colours and fail here.
            ASSERT_EQ(after.bgr(x, y), white)
                << "pel (" << x << ", " << y << ") is neither background nor ink";
        }
    // Without this the loop would also pass if nothing had been drawn.
    EXPECT_GT(changed, 100);
}

TEST(Text, SameTextGivesTheSameBytes) {
    MemorySpace a(160, 30), b(160, 30);
    selectFont(a.ps(), "Tms Rmn", 20, 7);
    selectFont(b.ps(), "Tms Rmn", 20, 7);
    drawOnWhite(a, "Blocks 32 / 32", {7, 8}, CLR_DARKGRAY);
    drawOnWhite(b, "Blocks 32 / 32", {7, 8}, CLR_DARKGRAY);
    // Two separate spaces, so the result may not depend on anything kept in one of them.
    EXPECT_EQ(a.read().bytes, b.read().bytes);
}

struct SizeCase {
    LONG height, width;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.height << " x " << c.width;
}

class FontSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FontSizes, MaximumBaselineExtentIsExactAndAverageWidthNear) {
    const SizeCase c = GetParam();
    MemorySpace space(420, 40);
    ASSERT_EQ(selectFont(space.ps(), "Tms Rmn", c.height, c.width), FONT_MATCH);
    platform_test::FontExtents extents;
    ASSERT_TRUE(platform_test::currentFontExtents(space.ps(), &extents));
    // The requested height is met exactly, while the average width, seldom a whole number, gets
    // half a pel either way.
    EXPECT_EQ(extents.ascent + extents.descent, c.height);
    EXPECT_NEAR(extents.averageWidth, c.width, 0.5);

    // As drawn: a pangram's ink is about its length times the average width.
    const std::string pangram = "the quick brown fox jumps over the lazy dog";
    const Ink ink = drawOnWhite(space, pangram, {2, 10});
    // 43 characters at width 7 should span about 301 pels; the tolerance of 1.0 accepts 258 to
    // 344, which fits the 420-pel picture.
    const double perCharacter = double(ink.right - ink.left + 1) / pangram.size();
    EXPECT_NEAR(perCharacter, c.width, 1.0);
    // The pangram has both tall letters and descenders, so its ink comes near the full height but
    // must not pass it.
    EXPECT_LE(ink.top - ink.bottom + 1, c.height);
}

INSTANTIATE_TEST_SUITE_P(GameSizes, FontSizes, ::testing::Values(SizeCase{20, 7}, SizeCase{16, 5}));

TEST(Fonts, DefiningTheIdAgainMakesTheNewFontCurrent) {
    MemorySpace space(120, 40);
    platform_test::FontExtents extents;
    selectFont(space.ps(), "Tms Rmn", 20, 7);
    const Ink large = drawOnWhite(space, "END", {4, 10});

    // As the name entry does: the small font under the same id, no release in between.
    FATTRS small = fontAttributes("Tms Rmn", 16, 5);
    // Called directly rather than through selectFont, which would select the id again and hide
    // whether the new font became current by itself.
    ASSERT_EQ(GpiCreateLogFont(space.ps(), nullptr, 1, &small), FONT_MATCH);
    ASSERT_TRUE(platform_test::currentFontExtents(space.ps(), &extents));
    EXPECT_EQ(extents.ascent + extents.descent, 16) << "current without selecting again";
    const Ink smaller = drawOnWhite(space, "END", {4, 10});
    EXPECT_LT(smaller.right - smaller.left, large.right - large.left);
    EXPECT_LT(smaller.top, large.top);

    // Going back to the large font must give the first drawing again, with nothing kept from the
    // small one.
    selectFont(space.ps(), "Tms Rmn", 20, 7);
    const Ink again = drawOnWhite(space, "END", {4, 10});
    EXPECT_EQ(again.left, large.left);
    EXPECT_EQ(again.right, large.right);
    EXPECT_EQ(again.top, large.top);
    EXPECT_EQ(again.pels, large.pels);
}

TEST(Fonts, DefaultFontAndReleasingTheId) {
    MemorySpace space(120, 40);
    platform_test::FontExtents defaults, selected;
    ASSERT_TRUE(platform_test::currentFontExtents(space.ps(), &defaults));
    EXPECT_GT(defaults.ascent + defaults.descent, 8);
    EXPECT_TRUE(drawOnWhite(space, "A", {4, 10}).any()) << "a fresh space draws in its default font";

    selectFont(space.ps(), "Tms Rmn", 20, 7);
    // The orderly way: leave the id first, then delete it. The end of the test deletes the id
    // while it is still current.
    ASSERT_TRUE(GpiSetCharSet(space.ps(), LCID_DEFAULT));
    ASSERT_TRUE(GpiDeleteSetId(space.ps(), 1));
    // Read again after the release, to be compared with the extents of the untouched space.
    ASSERT_TRUE(platform_test::currentFontExtents(space.ps(), &selected));
    EXPECT_EQ(selected.ascent, defaults.ascent);
    EXPECT_FALSE(GpiDeleteSetId(space.ps(), 1)) << "already released";
    EXPECT_FALSE(GpiSetCharSet(space.ps(), 1)) << "no longer defined";

    // Deleting the current id falls back to the default font.
    selectFont(space.ps(), "Tms Rmn", 20, 7);
    ASSERT_TRUE(GpiDeleteSetId(space.ps(), 1));
    ASSERT_TRUE(platform_test::currentFontExtents(space.ps(), &selected));
    EXPECT_EQ(selected.ascent, defaults.ascent);
}

TEST(Fonts, BadDefinitionsAreRefusedAndUnknownFacesGetTheSerifFace) {
    MemorySpace space(120, 40);
    FATTRS attrs = fontAttributes("Tms Rmn", 20, 7);
    EXPECT_EQ(GpiCreateLogFont(space.ps(), nullptr, LCID_DEFAULT, &attrs), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(space.ps(), nullptr, 255, &attrs), GPI_ERROR);
    EXPECT_EQ(GpiCreateLogFont(space.ps(), nullptr, 1, nullptr), GPI_ERROR);
    FATTRS shortRecord = attrs;
    // Less than the size of the structure, so the record counts as incomplete.
    shortRecord.usRecordLength = 40;
    EXPECT_EQ(GpiCreateLogFont(space.ps(), nullptr, 1, &shortRecord), GPI_ERROR);
    // Selecting id 1 must fail, which shows that the refused calls above defined nothing.
    EXPECT_FALSE(GpiSetCharSet(space.ps(), 1));

    selectFont(space.ps(), "Tms Rmn", 20, 7);
    const Ink known = drawOnWhite(space, "Level 0 / 4", {4, 10});
    FATTRS unterminated = attrs;
    // Fills the whole field and leaves no terminating zero, so the name has to be read by the size
    // of the field.
    std::memset(unterminated.szFacename, 'x', sizeof unterminated.szFacename);
    EXPECT_EQ(GpiCreateLogFont(space.ps(), nullptr, 1, &unterminated), FONT_DEFAULT);
    const Ink unknown = drawOnWhite(space, "Level 0 / 4", {4, 10});
    // FONT_DEFAULT reports the unknown name, yet the ink equals that of "Tms Rmn" at the same
    // size.
    EXPECT_EQ(unknown.pels, known.pels);
    EXPECT_EQ(unknown.right, known.right);
}

TEST(Text, CountsAndArguments) {
    MemorySpace space(40, 30);
    space.fill(0xFF, 0xFF, 0xFF);
    const Rows before = space.read();
    POINTL at{2, 10};
    // A count of zero succeeds even with a null string, as there is nothing to read; a count of 1
    // with null is an error.
    EXPECT_EQ(GpiCharStringAt(space.ps(), &at, 0, nullptr), GPI_OK);
    EXPECT_EQ(GpiCharStringAt(space.ps(), &at, -1, "A"), GPI_ERROR);
    EXPECT_EQ(GpiCharStringAt(space.ps(), &at, 1, nullptr), GPI_ERROR);
    EXPECT_EQ(GpiCharStringAt(space.ps(), nullptr, 1, "A"), GPI_ERROR);
    POINTL far{0, 2000000000};
    EXPECT_EQ(GpiCharStringAt(space.ps(), &far, 1, "A"), GPI_ERROR);
    // Covers all the calls above at once, the successful empty one included.
    EXPECT_FALSE(inkOf(before, space.read()).any());
    // Only count bytes are read: "AB" with count 1 draws what "A" draws.
    const Ink a = drawOnWhite(space, "A", at);
    // drawOnWhite would pass the full length of its string, so the picture is cleared and drawn by
    // hand to give count 1 with two characters.
    space.fill(0xFF, 0xFF, 0xFF);
    ASSERT_EQ(GpiCharStringAt(space.ps(), &at, 1, "AB"), GPI_OK);
    // The picture in before is still a valid reference, because it too was read from an all-white
    // space.
    const Ink ab = inkOf(before, space.read());
    EXPECT_EQ(ab.pels, a.pels);
    EXPECT_EQ(ab.right, a.right);
}

TEST(Text, ClippedAtThePictureEdges) {
    MemorySpace space(20, 10);
    selectFont(space.ps(), "Tms Rmn", 20, 7);
    // Starts five pels left of the picture and runs past its right edge.
    const Ink ink = drawOnWhite(space, "WWWWWWW", {-5, 3});
    EXPECT_TRUE(ink.any());
    // Ink in column 0 shows that a glyph crossing the edge is cut, not dropped.
    EXPECT_EQ(ink.left, 0);
    EXPECT_GE(ink.right, 15);
    // Row 9 is the top row of the picture; letters of a 20-pel font on baseline 3 would reach
    // above it.
    EXPECT_EQ(ink.top, 9);
}

}  // namespace
