// SPDX-License-Identifier: MIT
// Bitmaps and memory presentation spaces: pel rows in and out, selection, handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "gpi_test.h"
#include "tests/platform/gpi_fixture.h"

using namespace gpi_test;

namespace {

// Odd widths make every padding case: 3, 2, 1 and 0 padding bytes per 24-bit row.
class RoundTrip : public ::testing::TestWithParam<LONG> {};

// Writes rows of known pels and compares the stored form byte by byte, padding included. At width
// 5 a row has 15 pel bytes and 1 padding byte, so the stride is 16.
TEST_P(RoundTrip, TwentyFourBitRowsComeBackByteExactWithZeroPadding) {
    const LONG width = GetParam(), height = 7;
    MemorySpace space(width, height);
    Rows rows(width, height);
    rows.randomise(static_cast<uint32_t>(width));
    space.write(rows);

    Rows back(width, height);
    // The query has to write the padding too: a byte it skipped would still hold 0xAB and fail the
    // comparison with 0.
    std::memset(back.bytes.data(), 0xAB, back.bytes.size());
    InfoTable table(width, height, 24);
    ASSERT_EQ(GpiQueryBitmapBits(space.ps(), 0, height, back.bytes.data(), &table.info), height);
    const size_t stride = rowBytes(width, 24);
    for (LONG y = 0; y < height; ++y) {
        for (size_t i = 0; i < stride; ++i) {
            const BYTE expected = i < static_cast<size_t>(width) * 3 ? rows.bytes[y * stride + i] : 0;
            ASSERT_EQ(back.bytes[y * stride + i], expected) << "row " << y << " byte " << i;
        }
    }
}

// Pel bytes and padding by width: 1 gives 3 + 1, 2 gives 6 + 2, 3 gives 9 + 3, 4 gives 12 + 0, 5
// gives 15 + 1 and 420 gives 1260 + 0.
INSTANTIATE_TEST_SUITE_P(Widths, RoundTrip, ::testing::Values(1, 2, 3, 4, 5, 420));

TEST(BitmapBits, ScanLinesCountFromTheBottomAndAreClippedToTheBitmap) {
    MemorySpace space(4, 6);
    space.fill(0, 0, 0);
    // Two rows written at scan line 4: they become PM rows 4 and 5; a third would lie outside.
    Rows two(4, 3);
    two.fill(10, 20, 30);
    InfoTable table(4, 3, 24);
    // The result is the number of rows transferred, not the number asked for, so clipping shows as
    // 2 out of 3 and is no error.
    EXPECT_EQ(GpiSetBitmapBits(space.ps(), 4, 3, two.bytes.data(), &table.info), 2);
    const Rows all = space.read();
    // bgr packs blue into the highest of its three bytes: 10, 20, 30 reads as 0x0A141E.
    for (LONG y = 0; y < 6; ++y) EXPECT_EQ(all.bgr(2, y), y >= 4 ? 0x0A141Eu : 0u) << "row " << y;

    Rows one(4, 1);
    // The table still describes three rows while the buffer holds one; the count argument of 1
    // sets how many rows are transferred.
    EXPECT_EQ(GpiQueryBitmapBits(space.ps(), 5, 1, one.bytes.data(), &table.info), 1);
    EXPECT_EQ(one.bgr(0, 0), 0x0A141Eu);
    // A negative start, a start past the six rows and a negative count are errors and are not
    // clipped to an empty transfer.
    EXPECT_EQ(GpiSetBitmapBits(space.ps(), -1, 1, one.bytes.data(), &table.info), GPI_ALTERROR);
    EXPECT_EQ(GpiSetBitmapBits(space.ps(), 7, 1, one.bytes.data(), &table.info), GPI_ALTERROR);
    EXPECT_EQ(GpiQueryBitmapBits(space.ps(), 0, -2, one.bytes.data(), &table.info), GPI_ALTERROR);
}

struct PaletteCase {
    int bits;
    std::vector<BYTE> row;      // one row as stored, padded to 4 bytes
    std::vector<int> expected;  // palette index of each pel, left to right
};
// GoogleTest finds this by argument lookup when it prints a parameter, so it has to stay in the
// namespace of PaletteCase. Without it the failing case would be shown as raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.bits << " bits";
}

class PaletteRows : public ::testing::TestWithParam<PaletteCase> {};

// Each palette entry differs from the others in blue and green, so a wrong index cannot pass for
// the right one. Index 200 expects blue 200, green 55 and red 120, which is 1400 cut to a byte.
TEST_P(PaletteRows, IndexesAreLookedUpInTheTablesPalette) {
    const PaletteCase& c = GetParam();
    // The width comes from the expected pels, not from the stored bytes: the 8-bit case stores 8
    // bytes for 5 pels, and the last 3 are padding.
    const LONG width = static_cast<LONG>(c.expected.size());
    MemorySpace space(width, 2);
    InfoTable table(width, 2, c.bits);
    const int entries = 1 << c.bits;
    for (int i = 0; i < entries; ++i) {
        table.colour(i) = RGB2{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
    }
    std::vector<BYTE> bits = c.row;
    bits.insert(bits.end(), c.row.begin(), c.row.end());  // both rows the same
    ASSERT_EQ(GpiSetBitmapBits(space.ps(), 0, 2, bits.data(), &table.info), 2);
    const Rows back = space.read();
    for (LONG x = 0; x < width; ++x) {
        const int i = c.expected[x];
        // Row 1 is checked because its source begins one padded row into the buffer; a stride
        // worked out without the padding would read the wrong bytes here.
        const BYTE* pel = back.pel(x, 1);
        EXPECT_EQ(pel[0], static_cast<BYTE>(i)) << "pel " << x;
        EXPECT_EQ(pel[1], static_cast<BYTE>(255 - i)) << "pel " << x;
        EXPECT_EQ(pel[2], static_cast<BYTE>(i * 7)) << "pel " << x;
    }
}

// The leftmost pel sits in the highest bits. With 4 bits, 0x1F gives 1 then 15, and 0x30 gives the
// fifth pel, 3, with its low half unused. With 1 bit, 0xA5 gives 1 0 1 0 0 1 0 1 and the top two
// bits of 0x80 give the last pels, 1 and 0.
INSTANTIATE_TEST_SUITE_P(Depths, PaletteRows,
                         ::testing::Values(PaletteCase{8, {0, 1, 200, 255, 7, 0, 0, 0}, {0, 1, 200, 255, 7}},
                                           PaletteCase{4, {0x1F, 0xA5, 0x30, 0}, {1, 15, 10, 5, 3}},
                                           PaletteCase{
                                               1, {0xA5, 0x80, 0, 0}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0}}));

TEST(BitmapBits, IndexesBeyondAShortPaletteGiveBlackNotStrayMemory) {
    MemorySpace space(2, 1);
    InfoTable table(2, 1, 8);
    // An 8-bit table could have 256 entries; cclrUsed cuts it to two, so index 1 is the last valid
    // one.
    table.info.cclrUsed = 2;
    table.colour(0) = RGB2{1, 2, 3, 0};
    table.colour(1) = RGB2{4, 5, 6, 0};
    table.colour(2) = RGB2{9, 9, 9, 0};  // beyond cclrUsed: not part of the palette
    BYTE row[4] = {1, 2, 0, 0};
    ASSERT_EQ(GpiSetBitmapBits(space.ps(), 0, 1, row, &table.info), 1);
    const Rows back = space.read();
    EXPECT_EQ(back.bgr(0, 0), 0x040506u);
    // Entry 2 was filled in above, so a lookup that ignored cclrUsed would show 0x090909 here
    // instead of black.
    EXPECT_EQ(back.bgr(1, 0), 0u);
}

// Each table differs from an accepted one in a single field: two planes, 16 bits per pel, or a
// compression value other than 0.
TEST(BitmapBits, UnsupportedTablesChangeNothing) {
    MemorySpace space(2, 1);
    space.fill(1, 2, 3);
    BYTE row[8] = {9, 9, 9, 9, 9, 9, 0, 0};
    InfoTable planes(2, 1, 24);
    planes.info.cPlanes = 2;
    InfoTable depth(2, 1, 16);
    InfoTable compressed(2, 1, 24);
    compressed.info.ulCompression = 1;
    for (InfoTable* table : {&planes, &depth, &compressed}) {
        EXPECT_EQ(GpiSetBitmapBits(space.ps(), 0, 1, row, &table->info), GPI_ALTERROR);
    }
    InfoTable eight(2, 1, 8);
    // Eight bits are accepted when setting rows, as PaletteRows shows, but not when querying them.
    EXPECT_EQ(GpiQueryBitmapBits(space.ps(), 0, 1, row, &eight.info), GPI_ALTERROR);
    // The source row is all nines, so finding the old fill shows that the refused calls wrote
    // nothing to this pel.
    EXPECT_EQ(space.read().bgr(1, 0), 0x010203u);
}

TEST(Bitmap, CreateWithInitialRows) {
    MemorySpace space(1, 1);
    BITMAPINFOHEADER2 header = header24(2, 2);
    InfoTable table(2, 2, 24);
    // Two rows of 6 pel bytes and 2 zero padding bytes, 16 in all. The padding is zero because the
    // query writes zeros there and memcmp covers the whole array.
    BYTE rows[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const HBITMAP hbm = GpiCreateBitmap(space.ps(), &header, CBM_INIT, rows, &table.info);
    ASSERT_NE(hbm, GPI_ERROR);
    // Rows are queried through a space, so the new bitmap is selected first. The previous one goes
    // back before the deletion, because a selected bitmap cannot be deleted.
    const HBITMAP before = GpiSetBitmap(space.ps(), hbm);
    Rows back(2, 2);
    ASSERT_EQ(GpiQueryBitmapBits(space.ps(), 0, 2, back.bytes.data(), &table.info), 2);
    EXPECT_EQ(std::memcmp(back.bytes.data(), rows, sizeof rows), 0);
    GpiSetBitmap(space.ps(), before);
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
}

TEST(Bitmap, InfoHeaderDescribesTheBitmapInTheCallersLength) {
    MemorySpace space(1, 1);
    BITMAPINFOHEADER2 header = header24(420, 416);
    header.cBitCount = 8;  // any depth asked: 24 bits are kept
    const HBITMAP hbm = GpiCreateBitmap(space.ps(), &header, 0, nullptr, nullptr);
    ASSERT_NE(hbm, GPI_ERROR);

    BITMAPINFOHEADER2 full;
    // The 0x5A fill makes each field checked below prove that the call wrote it, including those
    // expected to be 0.
    std::memset(&full, 0x5A, sizeof full);
    full.cbFix = sizeof full;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &full));
    EXPECT_EQ(full.cx, 420u);
    EXPECT_EQ(full.cy, 416u);
    EXPECT_EQ(full.cPlanes, 1);
    EXPECT_EQ(full.cBitCount, 24);
    EXPECT_EQ(full.ulCompression, 0u);
    EXPECT_EQ(full.ulIdentifier, 0u);

    BITMAPINFOHEADER2 shortForm;
    std::memset(&shortForm, 0x5A, sizeof shortForm);
    // 16 bytes end just after cBitCount: 4 each for cbFix, cx and cy, then 2 each for cPlanes and
    // cBitCount.
    shortForm.cbFix = 16;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &shortForm));
    EXPECT_EQ(shortForm.cx, 420u);
    EXPECT_EQ(shortForm.cBitCount, 24);
    EXPECT_EQ(shortForm.ulCompression, 0x5A5A5A5Au) << "beyond cbFix is not written";

    BITMAPINFOHEADER2 tooShort{};
    // 12 bytes would leave out cPlanes and cBitCount; such a length is refused rather than partly
    // filled.
    tooShort.cbFix = 12;
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(hbm, &tooShort));
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
}

// A size of 0 x 0 is a valid bitmap with a real handle, to be told apart from the error value that
// an oversized one gets.
TEST(Bitmap, EmptyAndHugeSizes) {
    MemorySpace space(1, 1);
    BITMAPINFOHEADER2 empty = header24(0, 0);
    const HBITMAP none = GpiCreateBitmap(space.ps(), &empty, 0, nullptr, nullptr);
    ASSERT_NE(none, GPI_ERROR);
    BITMAPINFOHEADER2 back{};
    back.cbFix = sizeof back;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(none, &back));
    EXPECT_EQ(back.cx, 0u);
    EXPECT_EQ(back.cy, 0u);
    // Drawing on an empty bitmap draws nothing and harms nothing.
    const HBITMAP before = GpiSetBitmap(space.ps(), none);
    POINTL corner{5, 5};
    EXPECT_EQ(GpiBox(space.ps(), DRO_FILL, &corner, 0, 0), GPI_OK);
    GpiSetBitmap(space.ps(), before);
    EXPECT_TRUE(GpiDeleteBitmap(none));

    // At 24 bits this needs 30,000,000,000 bytes, more than a 32-bit size can hold, so it also
    // catches a product that wraps to something small.
    BITMAPINFOHEADER2 huge = header24(100000, 100000);
    EXPECT_EQ(GpiCreateBitmap(space.ps(), &huge, 0, nullptr, nullptr), static_cast<HBITMAP>(GPI_ERROR));
}

// The same limit as the image reader's: every picture it delivers can become a bitmap, and no
// larger one is made.
TEST(Bitmap, SizesUpToTheSharedLimitAreMadeAndLargerOnesRefused) {
    MemorySpace space(1, 1);
    // Two limits apply. The area may reach 4096 x 4096 = 16,777,216 pels, which 16384 x 1024 also
    // meets exactly, and one more row is refused. A side may reach 16384: 16385 x 1 has a tiny
    // area and is still refused.
    const struct {
        ULONG width, height;
        bool made;
    } cases[] = {{4096, 4096, true},  {16384, 1024, true},  {1, 16384, true},
                 {4096, 4097, false}, {16384, 1025, false}, {16385, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        BITMAPINFOHEADER2 header = header24(c.width, c.height);
        const HBITMAP bitmap = GpiCreateBitmap(space.ps(), &header, 0, nullptr, nullptr);
        EXPECT_EQ(bitmap != static_cast<HBITMAP>(GPI_ERROR), c.made);
        if (bitmap != static_cast<HBITMAP>(GPI_ERROR)) {
            EXPECT_TRUE(GpiDeleteBitmap(bitmap));
        }
    }
}

// Follows one extra bitmap from space a to space b and then to deletion. The order of the calls
// matters, since each expected result is the selection that the call before it left behind.
TEST(Bitmap, SetBitmapReturnsThePreviousOneAndABitmapLivesInOneSpaceOnly) {
    MemorySpace a(2, 2), b(2, 2);
    BITMAPINFOHEADER2 header = header24(2, 2);
    const HBITMAP extra = GpiCreateBitmap(a.ps(), &header, 0, nullptr, nullptr);
    ASSERT_NE(extra, GPI_ERROR);

    EXPECT_EQ(GpiSetBitmap(a.ps(), extra), a.bitmap());
    EXPECT_EQ(GpiSetBitmap(a.ps(), extra), extra) << "selecting again answers itself";
    EXPECT_EQ(GpiSetBitmap(b.ps(), extra), HBM_ERROR) << "selected in a";
    EXPECT_FALSE(GpiDeleteBitmap(extra)) << "still selected";
    EXPECT_EQ(GpiSetBitmap(a.ps(), NULLHANDLE), extra);
    // With nothing selected the previous bitmap is NULLHANDLE, a valid answer that differs from
    // HBM_ERROR.
    EXPECT_EQ(GpiSetBitmap(a.ps(), NULLHANDLE), NULLHANDLE);
    EXPECT_EQ(GpiSetBitmap(b.ps(), extra), b.bitmap()) << "free again after deselection";
    // Both spaces get their own bitmaps back, which leaves extra unselected and so ready to be
    // deleted.
    EXPECT_EQ(GpiSetBitmap(b.ps(), b.bitmap()), extra);
    EXPECT_EQ(GpiSetBitmap(a.ps(), a.bitmap()), NULLHANDLE);
    EXPECT_TRUE(GpiDeleteBitmap(extra));
    EXPECT_FALSE(GpiDeleteBitmap(extra)) << "stale";
    EXPECT_EQ(GpiSetBitmap(a.ps(), extra), HBM_ERROR);
}

TEST(Bitmap, DestroyingASpaceDeselectsItsBitmapWithoutDeletingIt) {
    gpi_test::Rows rows(1, 1);
    rows.set(0, 0, 7, 8, 9);
    HBITMAP kept;
    {
        // Built from the plain calls because the bitmap has to outlive its space; a MemorySpace
        // takes its own bitmap with it when it goes.
        HDC dc = DevOpenDC(anyAnchor, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{1, 1};
        HPS ps = GpiCreatePS(anyAnchor, dc, &size, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 header = header24(1, 1);
        kept = GpiCreateBitmap(ps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(ps, kept);
        InfoTable table(1, 1, 24);
        ASSERT_EQ(GpiSetBitmapBits(ps, 0, 1, rows.bytes.data(), &table.info), 1);
        // The bitmap is still selected at this point, so destroying the space is what has to
        // release it. The selection into another space below depends on that.
        EXPECT_TRUE(GpiDestroyPS(ps));
        EXPECT_EQ(DevCloseDC(dc), 1u);
    }
    MemorySpace other(1, 1);
    GpiSetBitmap(other.ps(), kept);
    EXPECT_EQ(other.read().bgr(0, 0), 0x070809u);
    // The inner call puts the space's own bitmap back and returns the one it replaced, which is
    // kept, now deselected and free to be deleted.
    EXPECT_TRUE(GpiDeleteBitmap(GpiSetBitmap(other.ps(), other.bitmap())));
}

// Takes a context and a space through creation, misuse and release. Closing a context answers 1 on
// success and 0 for a handle that is already closed.
TEST(Handles, ContextsAndSpaces) {
    EXPECT_EQ(DevOpenDC(anyAnchor, 2 /* a printer queue */, "*", 0, nullptr, NULLHANDLE), NULLHANDLE);
    HDC dc = DevOpenDC(anyAnchor, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    ASSERT_NE(dc, NULLHANDLE);
    SIZEL size{0, 0};
    EXPECT_EQ(GpiCreatePS(anyAnchor, dc, &size, 0x000C /* low metric units */ | GPIA_ASSOC), NULLHANDLE);
    HPS ps = GpiCreatePS(anyAnchor, dc, &size, PU_PELS | GPIA_ASSOC);
    ASSERT_NE(ps, NULLHANDLE);
    EXPECT_EQ(GpiCreatePS(anyAnchor, dc, &size, PU_PELS | GPIA_ASSOC), NULLHANDLE) << "one space per context";
    EXPECT_EQ(GpiCreatePS(anyAnchor, ps, &size, PU_PELS | GPIA_ASSOC), NULLHANDLE) << "a space is no context";
    EXPECT_TRUE(GpiDestroyPS(ps));
    EXPECT_FALSE(GpiDestroyPS(ps));
    EXPECT_EQ(DevCloseDC(dc), 1u);
    EXPECT_EQ(DevCloseDC(dc), 0u);
    // A closed context cannot carry a new space, although the same handle value was accepted
    // before.
    EXPECT_EQ(GpiCreatePS(anyAnchor, dc, &size, PU_PELS | GPIA_ASSOC), NULLHANDLE);
}

// Every call with no handle or a stale one answers its error value and changes nothing.
TEST(Handles, NullAndStaleHandlesFailHarmlessly) {
    HPS stale;
    HBITMAP staleBitmap;
    HDC staleDc;
    {
        // The handles are copied out while the space lives and turn stale when it is destroyed at
        // the end of this block.
        MemorySpace space(2, 2);
        stale = space.ps();
        staleBitmap = space.bitmap();
        staleDc = space.dc();
    }
    for (HPS ps : {NULLHANDLE, stale, staleBitmap /* wrong kind */}) {
        SCOPED_TRACE(ps);
        POINTL points[3] = {{0, 0}, {1, 1}, {0, 0}};
        BYTE bits[16] = {};
        InfoTable table(1, 1, 24);
        BITMAPINFOHEADER2 header = header24(1, 1);
        FATTRS attrs{};
        // The record length is filled in so that the font call is not given an empty structure and
        // the handle stays the thing under test.
        attrs.usRecordLength = sizeof attrs;
        EXPECT_FALSE(GpiDestroyPS(ps));
        EXPECT_EQ(GpiCreateBitmap(ps, &header, 0, nullptr, nullptr), static_cast<HBITMAP>(GPI_ERROR));
        EXPECT_EQ(GpiSetBitmap(ps, NULLHANDLE), HBM_ERROR);
        EXPECT_EQ(GpiSetBitmapBits(ps, 0, 1, bits, &table.info), GPI_ALTERROR);
        EXPECT_EQ(GpiQueryBitmapBits(ps, 0, 1, bits, &table.info), GPI_ALTERROR);
        // The same bad handle serves as target and source; the next test tries a missing bitmap on
        // each side separately.
        EXPECT_EQ(GpiBitBlt(ps, ps, 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
        EXPECT_FALSE(GpiSetColor(ps, CLR_WHITE));
        EXPECT_EQ(GpiQueryColor(ps), CLR_ERROR);
        EXPECT_FALSE(GpiMove(ps, &points[1]));
        EXPECT_EQ(GpiLine(ps, &points[1]), GPI_ERROR);
        EXPECT_EQ(GpiBox(ps, DRO_FILL, &points[1], 0, 0), GPI_ERROR);
        EXPECT_EQ(GpiCharStringAt(ps, &points[0], 1, "A"), GPI_ERROR);
        EXPECT_EQ(GpiCreateLogFont(ps, nullptr, 1, &attrs), GPI_ERROR);
        EXPECT_FALSE(GpiSetCharSet(ps, LCID_DEFAULT));
        EXPECT_FALSE(GpiDeleteSetId(ps, 1));
    }
    for (HBITMAP hbm : {NULLHANDLE, staleBitmap, stale /* wrong kind */}) {
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        EXPECT_FALSE(GpiDeleteBitmap(hbm));
        EXPECT_FALSE(GpiQueryBitmapInfoHeader(hbm, &header));
    }
    EXPECT_EQ(DevCloseDC(NULLHANDLE), 0u);
    EXPECT_EQ(DevCloseDC(staleDc), 0u);
}

// A space can exist and hold attributes with no bitmap selected, but calls that need pels fail.
// The copy is tried both ways, since the space without a bitmap may be the target or the source.
TEST(Handles, MemorySpaceWithoutBitmapRefusesToDraw) {
    HDC dc = DevOpenDC(anyAnchor, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL size{4, 4};
    HPS ps = GpiCreatePS(anyAnchor, dc, &size, PU_PELS | GPIA_ASSOC);
    MemorySpace source(4, 4);
    POINTL points[3] = {{0, 0}, {4, 4}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(ps, source.ps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(source.ps(), ps, 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    EXPECT_EQ(GpiBox(ps, DRO_FILL, &points[1], 0, 0), GPI_ERROR);
    EXPECT_TRUE(GpiSetColor(ps, CLR_RED)) << "attributes need no bitmap";
    EXPECT_TRUE(GpiDestroyPS(ps));
    EXPECT_EQ(DevCloseDC(dc), 1u);
}

// After 2^28 handles the serials wrap; the ones still in use must be passed over.
TEST(Handles, AWrapNeverHandsOutALiveHandle) {
    MemorySpace live(3, 2);
    live.fill(1, 2, 3);
    const std::set<LHANDLE> inUse = {live.dc(), live.ps(), live.bitmap()};
    uint32_t highest = 0;
    // The low 28 bits of a handle are its serial. The highest live serial tells how far the loop
    // has to run after the wrap.
    for (LHANDLE handle : inUse) highest = std::max(highest, handle & 0x0FFFFFFFu);
    // Two serials below 2^28, so the wrap comes at the start of the loop.
    platform_test::setNextDrawingHandleSerial(0x0FFFFFFEu);

    bool wrapped = false;
    // Each round makes three handles, enough to pass the wrap and reach the highest live serial.
    // If that were 50, 54 rounds would make 162 handles.
    for (uint32_t n = 0; n < highest + 4; ++n) {
        const HDC dc = DevOpenDC(anyAnchor, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{1, 1};
        const HPS ps = GpiCreatePS(anyAnchor, dc, &size, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 header = header24(1, 1);
        const HBITMAP bitmap = GpiCreateBitmap(ps, &header, 0, nullptr, nullptr);
        for (LHANDLE made : {dc, ps, bitmap}) {
            ASSERT_NE(made, NULLHANDLE);
            EXPECT_EQ(inUse.count(made), 0u) << std::hex << made << " is in use";
            // A serial below the starting one can come only from a wrap. Without this flag the
            // test could pass without having met a live serial.
            wrapped |= (made & 0x0FFFFFFFu) < 0x0FFFFFFEu;
        }
        // Released in each round, the bitmap before its space and the space before its context, so
        // that the handles to be passed over stay the three in inUse.
        EXPECT_TRUE(GpiDeleteBitmap(bitmap));
        EXPECT_TRUE(GpiDestroyPS(ps));
        EXPECT_EQ(DevCloseDC(dc), 1u);
    }
    EXPECT_TRUE(wrapped);
    // The live ones are untouched.
    const Rows rows = live.read();
    // Pels and header are both checked, so a live bitmap whose handle was reused or whose contents
    // were replaced would show here.
    EXPECT_EQ(rows.bgr(2, 1), 0x010203u);
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(live.bitmap(), &header));
    EXPECT_EQ(header.cx, 3u);
}

}  // namespace
