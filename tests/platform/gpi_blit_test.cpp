// SPDX-License-Identifier: MIT
// Block transfers between memory presentation spaces: raster operations, clipping, orientation.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "gpi_test.h"
#include "tests/platform/gpi_fixture.h"

using namespace gpi_test;

namespace {

// Writes pictures into memory spaces, runs GpiBitBlt between them and compares the target read
// back with what must be there. For most cases that comes from expectedTransfer, a pel-by-pel
// model given the same three points as the call: lower left and upper right of the target, lower
// left of the source. The call gets its raster operation through ropCode, the model works from the
// Rop itself. The pictures are kept apart from the spaces, so they still hold the old pels when
// the model runs after the transfer.
enum class Rop { Copy, Or, And };

// Whatever is neither Copy nor Or becomes ROP_SRCAND, and expectedTransfer falls through to AND in
// the same way. A new Rop needs a branch in both.
LONG ropCode(Rop rop) {
    return rop == Rop::Copy ? ROP_SRCCOPY : rop == Rop::Or ? ROP_SRCPAINT : ROP_SRCAND;
}

// What an unscaled transfer must leave: every target pel inside the target rectangle whose source pel
// exists is combined with it; everything else keeps its bytes.
Rows expectedTransfer(const Rows& target, const Rows& source, POINTL lowerLeft, POINTL upperRight,
                      POINTL from, Rop rop) {
    // Starting from a copy of the target is what lets the skipped pels keep their bytes.
    Rows result = target;
    // The upper right corner is exclusive: {1, 1} to {4, 3} covers x 1..3 and y 1..2.
    for (LONG y = lowerLeft.y; y < upperRight.y; ++y) {
        for (LONG x = lowerLeft.x; x < upperRight.x; ++x) {
            // The source pel is counted from the unclipped corner. With the target corner at x =
            // -2 and the source at 0, target column 0 takes source column 2, not column 0.
            const LONG sx = from.x + (x - lowerLeft.x), sy = from.y + (y - lowerLeft.y);
            // Both range checks must come before the pel accesses below, as the rectangle may
            // reach outside either picture.
            if (x < 0 || y < 0 || x >= target.width || y >= target.height) continue;
            if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) continue;
            for (int i = 0; i < 3; ++i) {
                const BYTE s = source.pel(sx, sy)[i];
                // Each target pel is visited once, so t still holds the old target byte when it is
                // combined.
                BYTE& t = result.pel(x, y)[i];
                t = rop == Rop::Copy ? s
                    : rop == Rop::Or ? static_cast<BYTE>(t | s)
                                     : static_cast<BYTE>(t & s);
            }
        }
    }
    return result;
}

// A failed ASSERT leaves only this helper, so the first differing pel is reported and the calling
// test goes on with its later checks.
void expectSamePels(const Rows& actual, const Rows& expected) {
    ASSERT_EQ(actual.width, expected.width);
    for (LONG y = 0; y < expected.height; ++y)
        for (LONG x = 0; x < expected.width; ++x)
            ASSERT_EQ(actual.bgr(x, y), expected.bgr(x, y)) << "pel (" << x << ", " << y << ")";
}

class RasterOperations : public ::testing::TestWithParam<Rop> {};

TEST_P(RasterOperations, WholePictureIsCombinedBytewise) {
    MemorySpace target(33, 17), source(33, 17);
    Rows t(33, 17), s(33, 17);
    // The two pictures get different seeds: if they were equal, copy, OR and AND would all leave
    // the target as it was.
    t.randomise(1);
    s.randomise(2);
    target.write(t);
    source.write(s);
    POINTL points[3] = {{0, 0}, {33, 17}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, points, ropCode(GetParam()), BBO_IGNORE), GPI_OK);
    expectSamePels(target.read(), expectedTransfer(t, s, points[0], points[1], points[2], GetParam()));
    // The source is only read by a transfer, so it must come back unchanged.
    expectSamePels(source.read(), s);
}

// Rows combined several pels at a time: a rectangle at odd offsets in wide pictures, its width no
// multiple of the pels taken at once.
TEST_P(RasterOperations, RectangleAtOddOffsetsInWidePicturesIsCombinedBytewise) {
    // The rectangle is 37 × 6 pels and takes source columns 5..41 and rows 1..6. It lies inside
    // both pictures, so nothing is clipped, and 37 = 4 × 8 + 5 leaves a remainder after whole
    // groups of eight.
    MemorySpace target(70, 9), source(61, 8);
    Rows t(70, 9), s(61, 8);
    t.randomise(11);
    s.randomise(12);
    target.write(t);
    source.write(s);
    POINTL points[3] = {{3, 2}, {3 + 37, 8}, {5, 1}};
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, points, ropCode(GetParam()), BBO_IGNORE), GPI_OK);
    expectSamePels(target.read(), expectedTransfer(t, s, points[0], points[1], points[2], GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Rops, RasterOperations, ::testing::Values(Rop::Copy, Rop::Or, Rop::And));

// OR and AND have a plain path and one of 256-bit vectors (where the processor has them): both give
// the same pels for rectangles at every offset into a group of eight pels, of widths just below,
// at and above its multiples, in pictures wider than a few groups.
class BothPaths : public ::testing::TestWithParam<Rop> {
protected:
    // The switch outlives a test, so it is turned on again here for those that follow, however
    // this one ended.
    void TearDown() override { platform_test::allowWideBlockTransfers(true); }
    // Runs one transfer with the wide path allowed or not. Each run makes its own spaces from the
    // same pictures, so the second path doesn't start from pels the first has already combined.
    Rows transfer(bool wide, const Rows& t, const Rows& s, POINTL* points) {
        platform_test::allowWideBlockTransfers(wide);
        MemorySpace target(t.width, t.height), source(s.width, s.height);
        Rows writable = t, sourceRows = s;
        target.write(writable);
        source.write(sourceRows);
        EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, points, ropCode(GetParam()), BBO_IGNORE), GPI_OK);
        return target.read();
    }
};

TEST_P(BothPaths, GiveTheSamePelsAtOddOffsetsAndWidths) {
    if (!platform_test::wideBlockTransfersAvailable()) {
        GTEST_SKIP() << "this processor has no 256-bit integer vectors: only the plain path runs";
    }
    Rows t(83, 5), s(79, 4);
    t.randomise(31);
    s.randomise(32);
    for (LONG width : {1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 70}) {
        for (LONG x : {0, 1, 3, 5, 7, 12}) {
            SCOPED_TRACE("width " + std::to_string(width) + " at " + std::to_string(x));
            // The source column varies from 2 to 7 with x: x = 0 gives 7, x = 5 gives 2, x = 12
            // gives 2. The widest case ends at target column 12 + 70 = 82 of 83 and source column
            // 7 + 70 = 77 of 79, so no case is clipped.
            POINTL points[3] = {{x, 1}, {x + width, 4}, {7 - x % 7, 0}};
            const Rows plain = transfer(false, t, s, points);
            const Rows wide = transfer(true, t, s, points);
            // Both results are held against the model and not just against each other, so an error
            // common to both paths shows too.
            const Rows expected = expectedTransfer(t, s, points[0], points[1], points[2], GetParam());
            expectSamePels(plain, expected);
            expectSamePels(wide, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rops, BothPaths, ::testing::Values(Rop::Or, Rop::And),
                         [](const auto& test) { return std::string(test.param == Rop::Or ? "Or" : "And"); });

TEST(BitBlt, SpritePairShowsTheSpriteAndKeepsTheBackgroundAroundIt) {
    // Chip sheet: mask at x 0..2 (sprite colours where opaque, white elsewhere), image at x 2..4
    // (the same colours where opaque, black elsewhere). Opaque: the left column.
    MemorySpace chip(4, 1), target(2, 1);
    Rows sheet(4, 1);
    sheet.set(0, 0, 0x12, 0x34, 0x56);
    sheet.set(1, 0, 0xFF, 0xFF, 0xFF);
    sheet.set(2, 0, 0x12, 0x34, 0x56);
    sheet.set(3, 0, 0x00, 0x00, 0x00);
    chip.write(sheet);
    target.fill(0xC3, 0x3C, 0x99);
    // Both transfers cover the whole target; only the source point picks the image half (x = 2) or
    // the mask half (x = 0) of the sheet.
    POINTL image[3] = {{0, 0}, {2, 1}, {2, 0}};
    POINTL mask[3] = {{0, 0}, {2, 1}, {0, 0}};
    // OR with the image, then AND with the mask. Opaque blue byte: 0xC3 | 0x12 = 0xD3, then 0xD3 &
    // 0x12 = 0x12, the sprite's own. Around the sprite: 0xC3 | 0x00 = 0xC3, then 0xC3 & 0xFF =
    // 0xC3, the background's.
    ASSERT_EQ(GpiBitBlt(target.ps(), chip.ps(), 3, image, ROP_SRCPAINT, BBO_IGNORE), GPI_OK);
    ASSERT_EQ(GpiBitBlt(target.ps(), chip.ps(), 3, mask, ROP_SRCAND, BBO_IGNORE), GPI_OK);
    const Rows back = target.read();
    EXPECT_EQ(back.bgr(0, 0), 0x123456u);
    EXPECT_EQ(back.bgr(1, 0), 0xC33C99u);
}

struct ClipCase {
    const char* name;
    POINTL lowerLeft, upperRight, from;
};
// GoogleTest finds this by argument lookup and prints the name for a failed case; without it the
// struct would appear as raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

// Target 8 × 6, source 5 × 4.
const ClipCase clipCases[] = {
    {"inside", {1, 1}, {4, 3}, {1, 1}},
    {"target left edge", {-2, 1}, {3, 3}, {0, 0}},
    {"target right edge", {6, 0}, {10, 2}, {0, 0}},
    {"target bottom edge", {2, -3}, {5, 1}, {0, 0}},
    {"target top edge", {0, 4}, {3, 9}, {0, 0}},
    {"source left edge", {2, 1}, {6, 3}, {-2, 0}},
    {"source right edge", {0, 0}, {4, 2}, {3, 1}},
    {"source bottom edge", {1, 2}, {3, 5}, {0, -2}},
    {"source top edge", {0, 0}, {2, 4}, {1, 2}},
    {"both, every edge", {-1, -1}, {9, 7}, {-1, -1}},
    {"wholly outside the target", {8, 0}, {10, 2}, {0, 0}},
    {"wholly outside the source", {0, 0}, {2, 2}, {5, 0}},
    {"empty", {3, 3}, {3, 5}, {0, 0}},
};

class Clipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Clipping, OnlyPelsInsideBothPicturesChange) {
    const ClipCase& c = GetParam();
    for (Rop rop : {Rop::Copy, Rop::Or, Rop::And}) {
        MemorySpace target(8, 6), source(5, 4);
        Rows t(8, 6), s(5, 4);
        t.randomise(3);
        s.randomise(4);
        target.write(t);
        source.write(s);
        POINTL points[3] = {c.lowerLeft, c.upperRight, c.from};
        // Cases with nothing to transfer, wholly outside or of zero width, must still return
        // GPI_OK. BBO_AND stands here where the other tests pass BBO_IGNORE; the model takes no
        // account of it, as nothing is scaled.
        EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, points, ropCode(rop), BBO_AND), GPI_OK);
        expectSamePels(target.read(), expectedTransfer(t, s, c.lowerLeft, c.upperRight, c.from, rop));
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, Clipping, ::testing::ValuesIn(clipCases), [](const auto& test) {
    std::string name = test.param.name;
    // GoogleTest takes only letters, digits and underscores in test names: "both, every edge"
    // becomes "both__every_edge". Names must still differ after this.
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(BitBlt, FarCornersKeepTheSourceOffset) {
    // The source point belongs to the far lower-left target corner: target (0, 0) would come from far
    // outside the source, so nothing changes.
    MemorySpace target(8, 6), source(5, 4);
    Rows t(8, 6), s(5, 4);
    t.randomise(5);
    s.randomise(6);
    target.write(t);
    source.write(s);
    // The rectangle is 4294967294 pels wide, more than a signed 32-bit number holds, so a width or
    // offset computed in 32 bits would overflow.
    POINTL points[3] = {{-2147483647, -2147483647}, {2147483647, 2147483647}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    expectSamePels(target.read(), t);
    // The same rectangle with the source point just as far out lines the pictures up again.
    POINTL aligned[3] = {{-2147483647, -2147483647}, {2147483647, 2147483647}, {-2147483647, -2147483647}};
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, aligned, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    // Target and source corners are equal, so target (x, y) takes source (x, y). The model gets
    // the picture's own bounds instead, since its loops would never get through the far rectangle.
    expectSamePels(target.read(), expectedTransfer(t, s, {0, 0}, {8, 6}, {0, 0}, Rop::Copy));
}

TEST(BitBlt, OverlappingCopyWithinOnePictureReadsTheOldPels) {
    MemorySpace space(6, 5);
    Rows before(6, 5);
    before.randomise(7);
    space.write(before);
    // Moves 5 × 4 pels up and right by one. Pel (1, 1) is both overwritten from (0, 0) and needed
    // for (2, 2), so a plain scan from the bottom left would smear (0, 0) along the diagonal.
    POINTL up[3] = {{1, 1}, {6, 5}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(space.ps(), space.ps(), 3, up, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    expectSamePels(space.read(), expectedTransfer(before, before, up[0], up[1], up[2], Rop::Copy));

    const Rows middle = space.read();
    // The opposite direction, where a scan from the top right would read pels already overwritten.
    // The model starts from middle, the picture the first transfer left.
    POINTL down[3] = {{0, 0}, {5, 4}, {1, 1}};
    ASSERT_EQ(GpiBitBlt(space.ps(), space.ps(), 3, down, ROP_SRCPAINT, BBO_IGNORE), GPI_OK);
    expectSamePels(space.read(), expectedTransfer(middle, middle, down[0], down[1], down[2], Rop::Or));
}

TEST(BitBlt, RowsCountFromTheBottom) {
    MemorySpace target(3, 4), source(1, 2);
    target.fill(0, 0, 0);
    Rows s(1, 2);
    s.set(0, 0, 1, 1, 1);  // bottom row
    s.set(0, 1, 2, 2, 2);
    source.write(s);
    // One pel goes from the source's top row to target row 2. With rows counted from the top,
    // value 1 would land in row 1 instead.
    POINTL points[3] = {{2, 2}, {3, 3}, {0, 1}};
    ASSERT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    const Rows back = target.read();
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 3; ++x)
            EXPECT_EQ(back.bgr(x, y), x == 2 && y == 2 ? 0x020202u : 0u) << x << "," << y;
}

TEST(BitBlt, UnsupportedRequestsChangeNothing) {
    MemorySpace target(4, 4), source(4, 4);
    Rows t(4, 4), s(4, 4);
    t.randomise(8);
    s.randomise(9);
    target.write(t);
    source.write(s);
    POINTL points[4] = {{0, 0}, {4, 4}, {0, 0}, {4, 4}};
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, points, 0x0066 /* XOR */, BBO_IGNORE), GPI_ERROR);
    // Four points would also give the source rectangle's upper right corner. The form is refused
    // even though both rectangles here have the same size.
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 4, points, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 2, points, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, nullptr, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    // Swapped corners are an error, unlike the empty rectangle among the clip cases, which
    // succeeds.
    POINTL inverted[3] = {{4, 4}, {0, 0}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target.ps(), source.ps(), 3, inverted, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    // One comparison covers all five refused calls, because the target is not written again
    // between them.
    expectSamePels(target.read(), t);
}

}  // namespace
