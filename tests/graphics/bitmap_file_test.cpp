// SPDX-License-Identifier: MIT
// The bitmap file loader on real files through the real image file services: what it hands back
// for each depth, and that every refusal leaves nothing open and nothing handed over.
#include "graphics/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "mmio_image.h"
#include "mmio_test.h"
#include "platform/mmio.h"
#include "tests/platform/mmio_bmp_writer.h"
#include "tests/support/special_files.h"

namespace {

using bmp_test::BitmapFile;
using bmp_test::Bytes;

size_t rowBytes(size_t width, size_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// One load's outputs, released when done.
struct Loaded {
    int result = -1;
    PictureInfo info{};
    void* bits = nullptr;
    alignas(4) BITMAPINFOHEADER2 header{};
    BITMAPINFO2* table = nullptr;

    explicit Loaded(const std::string& file) {
        result = readBitmapFile(info, file.c_str(), &bits, &header, &table);
    }
    ~Loaded() {
        if (result == 1) std::free(bits), std::free(table);
    }
    const BYTE* pels() const { return static_cast<const BYTE*>(bits); }
    // The pel bytes of row y (bottom first), without the row's padding.
    Bytes row(size_t y) const {
        const BYTE* start = pels() + y * rowBytes(header.cx, 24);
        return Bytes(start, start + 3 * header.cx);
    }
};

BITMAPINFOHEADER2 trueColourHeader(ULONG width, ULONG height) {
    BITMAPINFOHEADER2 h{};
    h.cbFix = 64;
    h.cx = width;
    h.cy = height;
    h.cPlanes = 1;
    h.cBitCount = 24;
    return h;
}

bool sameHeader(const void* a, const BITMAPINFOHEADER2& b) {
    return std::memcmp(a, &b, sizeof(b)) == 0;
}

class Loader : public ::testing::Test {
protected:
    void TearDown() override {
        platform_test::setReportedHeaderLength(0);
        EXPECT_EQ(platform_test::openImageFiles(), 0) << "a file was left open";
    }
    bmp_test::ScratchFolder folder;
};

TEST_F(Loader, TwentyFourBitRowsComeBackAsReadWithAOneEntryTable) {
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    const Loaded loaded(
        folder.write("p.bmp", bmp_test::build({.width = 3, .height = 2, .bits = 24, .pels = rows})));
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.info.width, 3u);
    EXPECT_EQ(loaded.info.height, 2u);
    EXPECT_EQ(loaded.info.planes, 1);
    EXPECT_EQ(loaded.info.bitCount, 24);
    // The services' header as read: its image size is the only field beyond the picture's format.
    BITMAPINFOHEADER2 expected = trueColourHeader(3, 2);
    expected.cbImage = 24;
    EXPECT_TRUE(sameHeader(&loaded.header, expected));
    EXPECT_EQ(Bytes(loaded.pels(), loaded.pels() + rows.size()), rows);
    EXPECT_TRUE(sameHeader(loaded.table, expected));
    const RGB2 entry = loaded.table->argbColor[0];
    EXPECT_EQ((std::vector<int>{entry.bBlue, entry.bGreen, entry.bRed}), (std::vector<int>{0, 0, 0}));
}

struct ConversionCase {
    const char* name;
    BitmapFile file;
    std::vector<Bytes> rows;  // expected pel bytes (blue, green, red) of each row, bottom first
};
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class Conversion : public Loader, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, GivesTwentyFourBitRowsPaddedToFourBytes) {
    const ConversionCase& c = GetParam();
    const Loaded loaded(folder.write(std::string(c.name) + ".bmp", bmp_test::build(c.file)));
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.info.planes, 1);
    EXPECT_EQ(loaded.info.bitCount, 24);
    BITMAPINFOHEADER2 expected = trueColourHeader(static_cast<ULONG>(c.file.width), c.rows.size());
    // Pictures the services already deliver as 24 bits keep their header as read.
    if (c.file.bits > 8) expected.cbImage = rowBytes(expected.cx, 24) * expected.cy;
    EXPECT_TRUE(sameHeader(&loaded.header, expected)) << "every other field is zero";
    EXPECT_TRUE(sameHeader(loaded.table, expected));
    for (size_t y = 0; y < c.rows.size(); ++y) EXPECT_EQ(loaded.row(y), c.rows[y]) << "row " << y;
}

const std::vector<bmp_test::Colour> palette16 = {
    {0, 0, 0},       {10, 11, 12},    {20, 21, 22},    {30, 31, 32},   {40, 41, 42},    {50, 51, 52},
    {60, 61, 62},    {70, 71, 72},    {80, 81, 82},    {90, 91, 92},   {100, 101, 102}, {110, 111, 112},
    {120, 121, 122}, {130, 131, 132}, {140, 141, 142}, {150, 151, 152}};

INSTANTIATE_TEST_SUITE_P(
    Depths, Conversion,
    ::testing::Values(
        // 3 pels: source rows of 4 bytes, converted rows of 12 (9 of pels).
        ConversionCase{"eightBitsThreeWide",
                       {.width = 3,
                        .height = 2,
                        .bits = 8,
                        .palette = bmp_test::rampPalette(256),
                        .pels = {0, 1, 255, 77, 200, 3, 4, 99}},
                       {{0, 255, 0, 1, 254, 3, 255, 0, 253}, {200, 55, 88, 3, 252, 9, 4, 251, 12}}},
        // The third pel is the high half of the second byte of its row.
        ConversionCase{
            "fourBitsThreeWide",
            {.width = 3, .height = 1, .bits = 4, .palette = palette16, .pels = {0x1F, 0x2E, 0xDD, 0xDD}},
            {{10, 11, 12, 150, 151, 152, 20, 21, 22}}},
        // Pels 8 and 9 are bits 7 and 6 of the second byte; set bits are black whatever the palette says.
        // Kept: the old loader's black and white for 1-bit pictures.
        ConversionCase{"oneBitTenWide",
                       {.width = 10,
                        .height = 1,
                        .bits = 1,
                        .palette = {{0, 0, 255}, {0, 255, 0}},
                        .pels = {0x81, 0x80, 0xFF, 0xFF}},
                       {{0,   0,   0,   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                         255, 255, 255, 255, 255, 255, 0,   0,   0,   0,   0,   0,   255, 255, 255}}},
        ConversionCase{"os2OneBitPaletteIgnored",
                       {.headerSize = 12,
                        .width = 2,
                        .height = 2,
                        .bits = 1,
                        .palette = {{9, 9, 9}, {8, 8, 8}},
                        .pels = {0x40, 0, 0, 0, 0x80, 0, 0, 0}},
                       {{255, 255, 255, 0, 0, 0}, {0, 0, 0, 255, 255, 255}}},
        ConversionCase{"rle8",
                       {.width = 4,
                        .height = 1,
                        .bits = 8,
                        .compression = 1,
                        .palette = bmp_test::rampPalette(256),
                        .pels = {2, 1, 2, 7, 0, 1}},
                       {{1, 254, 3, 1, 254, 3, 7, 248, 21, 7, 248, 21}}},
        ConversionCase{"sixteenBitsAsTwentyFour",
                       {.width = 2, .height = 1, .bits = 16, .pels = {0x00, 0x7C, 0xE0, 0x03}},
                       {{0, 0, 255, 0, 255, 0}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Loader, RefusalsLeaveNothingOpenAndHandNothingOver) {
    struct Case {
        const char* name;
        std::string file;
        LONG reportedHeaderLength;
    };
    const Case cases[] = {
        {"plain file", folder.write("plain.txt", Bytes(40, 'x')), 0},
        {"sound file", folder.write("sound.wav", bmp_test::waveFile()), 0},
        {"missing file", folder.path("missing.bmp"), 0},
        {"zero-byte read", folder.write("nopels.bmp", bmp_test::build({.width = 4, .height = 4})), 0},
        {"wrong header length", folder.write("good.bmp", bmp_test::build({.pels = Bytes(4)})), 1000},
        {"hostile size",
         folder.write("huge.bmp", bmp_test::build({.width = 20000, .height = 2, .pels = Bytes(8)})), 0},
        {"two planes", folder.write("planes.bmp", bmp_test::build({.planes = 2, .pels = Bytes(4)})), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform_test::setReportedHeaderLength(c.reportedHeaderLength);
        const Loaded loaded(c.file);
        EXPECT_EQ(loaded.result, 0);
        EXPECT_EQ(loaded.bits, nullptr);
        EXPECT_EQ(loaded.table, nullptr);
        EXPECT_EQ(platform_test::openImageFiles(), 0);
    }
}

TEST_F(Loader, AGoodFileStillLoadsAfterTheHeaderLengthIsRestored) {
    const std::string file = folder.write("good.bmp", bmp_test::build({.pels = Bytes(4, 7)}));
    platform_test::setReportedHeaderLength(1115);
    EXPECT_EQ(Loaded(file).result, 0);
    platform_test::setReportedHeaderLength(0);
    EXPECT_EQ(Loaded(file).result, 1);
}

// An RLE8 picture of any size in a few bytes: the end-of-picture mark alone leaves every pel at
// palette entry 0.
Bytes blankRle8(int64_t width, int64_t height) {
    return bmp_test::build({.width = width,
                            .height = height,
                            .bits = 8,
                            .compression = 1,
                            .palette = bmp_test::rampPalette(256),
                            .pels = {0, 1}});
}

// One limit for the reader and the bitmaps: a picture up to it loads whole; a larger one is
// refused at its header, with the reason traced.
TEST_F(Loader, PicturesUpToTheBitmapLimitLoadAndLargerOnesAreRefusedAtTheHeader) {
    const struct {
        int64_t width, height;
        bool loads;
    } cases[] = {{4096, 4096, true},  {16384, 1024, true},  {1, 16384, true},
                 {4096, 4097, false}, {16384, 1025, false}, {16385, 1, false}};
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        const std::string file = folder.write(size + ".bmp", blankRle8(c.width, c.height));
        testing::internal::CaptureStderr();
        const Loaded loaded(file);
        const std::string traced = testing::internal::GetCapturedStderr();
        ASSERT_EQ(loaded.result, c.loads ? 1 : 0);
        if (c.loads) {
            EXPECT_EQ(loaded.info.width, c.width);
            EXPECT_EQ(loaded.info.height, c.height);
            EXPECT_EQ(loaded.row(static_cast<size_t>(c.height) - 1), loaded.row(0));
        } else {
            EXPECT_EQ(traced, "mmioOpen: bitmap file refused: picture too large\n");
            EXPECT_EQ(loaded.bits, nullptr);
        }
    }
}

// What is no picture file is refused unread and without waiting: a pipe, a link to a device of
// endless bytes, a folder, a file larger than any picture. One trace line each; nothing changes.
TEST_F(Loader, SpecialFilesAreRefusedUnreadWithOneTraceLine) {
    const std::string path = folder.path("picture.bmp");
    const Bytes head = blankRle8(2, 2);
    for (const special_files::Kind kind : special_files::allKinds()) {
        SCOPED_TRACE(special_files::nameOf(kind));
        std::filesystem::remove_all(path);
        ASSERT_TRUE(special_files::make(path, kind, platform_mmio::maxPictureFileBytes + 1,
                                        std::string(head.begin(), head.end())));
        const std::string before = special_files::record(folder.path(""));
        testing::internal::CaptureStderr();
        const Loaded loaded(path);
        const std::string traced = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.result, 0);
        EXPECT_EQ(loaded.bits, nullptr);
        EXPECT_EQ(platform_test::openImageFiles(), 0);
        const char* reason =
            kind == special_files::Kind::OverLarge ? "larger than allowed" : "not a regular file";
        EXPECT_EQ(traced, "mmioIdentifyFile: picture file " + path + " refused: " + reason + "\n");
        EXPECT_EQ(special_files::record(folder.path("")), before);
    }
}

TEST(Converters, RefuseOtherDepthsAndChangeNothing) {
    PictureInfo info{};
    for (USHORT depth : {1, 4, 8}) {
        for (USHORT planes : {1, 2}) {
            BITMAPINFOHEADER2 header = trueColourHeader(4, 1);
            header.cPlanes = planes;
            header.cBitCount = planes == 1 ? static_cast<USHORT>(depth == 8 ? 4 : 8) : depth;
            const BITMAPINFOHEADER2 before = header;
            BYTE rows[4] = {};
            BITMAPINFO2 table{};
            void* bits = rows;
            BITMAPINFO2* tablePointer = &table;
            const int result = depth == 8   ? convert8To24(info, &bits, &header, &tablePointer)
                               : depth == 4 ? convert4To24(info, &bits, &header, &tablePointer)
                                            : convert1To24(info, &bits, &header, &tablePointer);
            EXPECT_EQ(result, 0) << depth << " bits, " << planes << " planes";
            EXPECT_EQ(bits, rows);
            EXPECT_EQ(tablePointer, &table);
            EXPECT_TRUE(sameHeader(&header, before));
        }
    }
}

}  // namespace
