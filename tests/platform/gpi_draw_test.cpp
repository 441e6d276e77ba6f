// SPDX-License-Identifier: MIT
// Colours, lines and boxes on a memory presentation space, checked pel by pel.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>

#include "tests/platform/gpi_fixture.h"

using namespace gpi_test;

namespace {

// Draws single boxes and lines on small memory spaces and compares the pels that changed with a
// list written out or computed by the test. GpiMove sets the current position, from which GpiLine
// or GpiBox then draws to the given point in the colour set before. The line and box tests fill
// the space with white first, and inked collects whatever is no longer white. The tables hold the
// cases, and their names become test names.
struct ColourCase {
    LONG index;
    uint32_t bgr;  // blue, green, red bytes as stored
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "index " << c.index;
}

// Blue is the highest byte and red the lowest, so CLR_RED is 0x0000FF. CLR_DEFAULT and CLR_NEUTRAL
// draw black, CLR_BACKGROUND draws white.
const ColourCase colourCases[] = {
    {CLR_WHITE, 0xFFFFFF},    {CLR_BLACK, 0x000000},   {CLR_DEFAULT, 0x000000},  {CLR_BACKGROUND, 0xFFFFFF},
    {CLR_BLUE, 0xFF0000},     {CLR_RED, 0x0000FF},     {CLR_PINK, 0xFF00FF},     {CLR_GREEN, 0x00FF00},
    {CLR_CYAN, 0xFFFF00},     {CLR_YELLOW, 0x00FFFF},  {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080},
    {CLR_DARKBLUE, 0x800000}, {CLR_DARKRED, 0x000080}, {CLR_DARKPINK, 0x800080}, {CLR_DARKGREEN, 0x008000},
    {CLR_DARKCYAN, 0x808000}, {CLR_BROWN, 0x008080},   {CLR_PALEGRAY, 0xCCCCCC},
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, IndexDrawsItsDefaultBytes) {
    MemorySpace space(2, 2);
    // No colour in the table has these bytes, so a pel left alone can't be mistaken for a drawn
    // one.
    space.fill(0x11, 0x22, 0x33);
    ASSERT_TRUE(GpiSetColor(space.ps(), GetParam().index));
    EXPECT_EQ(GpiQueryColor(space.ps()), GetParam().index);
    // Both corners are the same point, and since corners are inclusive the box is exactly one pel.
    POINTL origin{0, 0}, pel{0, 0};
    GpiMove(space.ps(), &origin);
    ASSERT_EQ(GpiBox(space.ps(), DRO_FILL, &pel, 0, 0), GPI_OK);
    const Rows back = space.read();
    EXPECT_EQ(back.bgr(0, 0), GetParam().bgr);
    EXPECT_EQ(back.bgr(1, 0), 0x112233u);
}

INSTANTIATE_TEST_SUITE_P(DefaultTable, Colours, ::testing::ValuesIn(colourCases));

TEST(Colour, UnknownIndexIsRefusedAndTheOldColourStays) {
    MemorySpace space(1, 1);
    EXPECT_EQ(GpiQueryColor(space.ps()), CLR_DEFAULT);
    // A colour other than the default is set first, so that a refused call which fell back to the
    // default would be noticed.
    ASSERT_TRUE(GpiSetColor(space.ps(), CLR_PALEGRAY));
    // Neither an index just past the table nor an RGB value is taken as a colour.
    EXPECT_FALSE(GpiSetColor(space.ps(), 16));
    EXPECT_FALSE(GpiSetColor(space.ps(), 0x00FF8040));
    EXPECT_EQ(GpiQueryColor(space.ps()), CLR_PALEGRAY);
}

using Pels = std::set<std::pair<LONG, LONG>>;

// The pels that differ from the white background.
Pels inked(const MemorySpace& space) {
    // Needs a space filled with white and drawn on in another colour; ink that is itself white is
    // not counted.
    const Rows back = space.read();
    Pels pels;
    for (LONG y = 0; y < back.height; ++y)
        for (LONG x = 0; x < back.width; ++x)
            if (back.bgr(x, y) != 0xFFFFFF) pels.insert({x, y});
    return pels;
}

// The expected pels include both end points and are already clipped to the 8 × 8 picture.
struct LineCase {
    const char* name;
    POINTL from, to;
    Pels expected;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// Halves round up: "shallow" has y = 0.5 at x = 1 and draws row 1. "steep clipped" follows x = 1 +
// (y + 10) / 10, so y = 4 gives 2.4 and column 2, y = 5 gives 2.5 and column 3. Clipping must keep
// that slope and not start a new line at the edge.
const LineCase lineCases[] = {
    {"horizontal", {2, 3}, {5, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"horizontal leftwards", {5, 3}, {2, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"vertical", {4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
    {"vertical downwards", {4, 4}, {4, 1}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
    {"single pel", {6, 6}, {6, 6}, {{6, 6}}},
    {"diagonal", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {"clipped at the edges",
     {-3, 7},
     {12, 7},
     {{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}}},
    {"outside", {-5, -1}, {20, -1}, {}},
    {"steep clipped", {1, -10}, {3, 10}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}, {3, 7}}},
};

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, BothEndsAndOnlyTheLineAreDrawn) {
    const LineCase& c = GetParam();
    MemorySpace space(8, 8);
    space.fill(0xFF, 0xFF, 0xFF);
    GpiSetColor(space.ps(), CLR_DARKGRAY);
    POINTL from = c.from, to = c.to;
    ASSERT_TRUE(GpiMove(space.ps(), &from));
    EXPECT_EQ(GpiLine(space.ps(), &to), GPI_OK);
    EXPECT_EQ(inked(space), c.expected);
    // inked only tells that a pel isn't white; this checks that it has the colour that was set.
    for (const auto& [x, y] : c.expected) EXPECT_EQ(space.read().bgr(x, y), 0x808080u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lines, ::testing::ValuesIn(lineCases), [](const auto& test) {
    std::string name = test.param.name;
    // Only blanks are replaced, so a case name with other punctuation would not be a valid test
    // name.
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
});

TEST(Line, EndPointBecomesTheCurrentPosition) {
    MemorySpace space(6, 6);
    space.fill(0xFF, 0xFF, 0xFF);
    GpiSetColor(space.ps(), CLR_BLACK);
    POINTL start{0, 0}, corner{0, 5}, next{5, 5};
    GpiMove(space.ps(), &start);
    GpiLine(space.ps(), &corner);
    // No GpiMove before this line: it has to start at the corner where the first one ended.
    GpiLine(space.ps(), &next);
    Pels expected;
    // The left column and the top row share (0, 5), which the set keeps once: 11 pels in all.
    for (LONG i = 0; i <= 5; ++i) {
        expected.insert({0, i});
        expected.insert({i, 5});
    }
    EXPECT_EQ(inked(space), expected);
}

TEST(Line, FarCoordinatesAreRefused) {
    MemorySpace space(4, 4);
    space.fill(0xFF, 0xFF, 0xFF);
    // The line starts inside the picture, yet it is refused as a whole and not clipped, and even
    // its first pel stays white.
    POINTL start{0, 0}, far{2000000000, 1};
    GpiMove(space.ps(), &start);
    EXPECT_EQ(GpiLine(space.ps(), &far), GPI_ERROR);
    EXPECT_TRUE(inked(space).empty());
}

struct BoxCase {
    const char* name;
    LONG control;
    POINTL from, corner;
    LONG left, bottom, right, top;  // inclusive bounds of the filled or outlined pels
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

// The bounds are those after clipping: the corner (420, 416) leaves pels 0..7 each way. They are
// also sorted, whichever corner comes first.
const BoxCase boxCases[] = {
    {"fill", DRO_FILL, {1, 2}, {4, 5}, 1, 2, 4, 5},
    {"fill reversed corners", DRO_FILL, {4, 5}, {1, 2}, 1, 2, 4, 5},
    {"fill past the picture", DRO_FILL, {0, 0}, {420, 416}, 0, 0, 7, 7},
    {"outline and fill", DRO_OUTLINEFILL, {2, 2}, {3, 6}, 2, 2, 3, 6},
    {"outline", DRO_OUTLINE, {1, 1}, {5, 4}, 1, 1, 5, 4},
};

class Boxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(Boxes, BothCornersAreIncluded) {
    const BoxCase& c = GetParam();
    MemorySpace space(8, 8);
    space.fill(0xFF, 0xFF, 0xFF);
    GpiSetColor(space.ps(), CLR_BLUE);
    POINTL from = c.from, corner = c.corner;
    GpiMove(space.ps(), &from);
    EXPECT_EQ(GpiBox(space.ps(), c.control, &corner, 0, 0), GPI_OK);
    Pels expected;
    for (LONG y = c.bottom; y <= c.top; ++y)
        for (LONG x = c.left; x <= c.right; ++x) {
            // Only DRO_OUTLINE leaves the inside white. Its case spans 5 × 4 pels with 3 × 2
            // inside, so 14 are expected.
            const bool edge = x == c.left || x == c.right || y == c.bottom || y == c.top;
            if (c.control != DRO_OUTLINE || edge) expected.insert({x, y});
        }
    EXPECT_EQ(inked(space), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Boxes, ::testing::ValuesIn(boxCases), [](const auto& test) {
    std::string name = test.param.name;
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
});

TEST(Box, UnknownControlDrawsNothing) {
    MemorySpace space(4, 4);
    space.fill(0xFF, 0xFF, 0xFF);
    POINTL corner{3, 3};
    // No colour is set, but the default draws black, so a box drawn in spite of the error would
    // show up as ink.
    EXPECT_EQ(GpiBox(space.ps(), 0, &corner, 0, 0), GPI_ERROR);
    EXPECT_EQ(GpiBox(space.ps(), DRO_FILL, nullptr, 0, 0), GPI_ERROR);
    EXPECT_TRUE(inked(space).empty());
}

}  // namespace
