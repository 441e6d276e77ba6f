// SPDX-License-Identifier: MIT
// The image file services on real files: identification, the translated form of every bitmap kind,
// the refusal of hostile files, and other formats through Qt's reader. No Qt application object
// exists in this binary: the services must work without one.
#include "platform/mmio.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "mmio_test.h"
#include "tests/platform/mmio_bmp_writer.h"

namespace {

using bmp_test::BitmapFile;
using bmp_test::Bytes;

// Bytes in one row of pels, rounded up to a multiple of 4 as bitmap rows are stored. Three pels of
// 24 bits make 72 bits: (72 + 31) / 32 is 3, times 4 gives 12 bytes, of which 9 are pels and 3
// padding. Ten pels of 1 bit come to 4 bytes.
size_t rowBytes(size_t width, size_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// What one pass through the services gave. If identification or opening fails it comes back as it
// starts, with opened false, a zeroed header and no rows, so a test asserts opened before it looks
// at the rest.
struct Translated {
    bool opened = false;
    alignas(4) MMIMAGEHEADER header{};  // packed; aligned so that its fields can be compared by reference
    // Trimmed to the picture's own size, padding included, with the bottom row first.
    Bytes rows;
    // The return value of the one big read, kept apart from rows because a file cut short delivers
    // fewer bytes than the picture holds. It stays -1 until that read is made.
    LONG readCount = -1;
};

// Opens a file the way the loader does and reads its whole translated picture.
Translated readTranslated(const std::string& file) {
    // The calls depend on each other: identification supplies the procedure for opening, the
    // header supplies the size of the buffer, and only then can the rows be read. The handle is
    // closed here, so a caller has nothing to release.
    Translated result;
    MMFORMATINFO format{};
    if (mmioIdentifyFile(file.c_str(), nullptr, &format, nullptr, 0, 0) == MMIO_ERROR) return result;
    MMIOINFO info{};
    info.fccIOProc = format.fccIOProc;
    // Both flags are needed, as an open without translation is refused.
    info.ulTranslate = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    const HMMIO handle = mmioOpen(file.c_str(), &info, MMIO_READ);
    if (handle == NULLHANDLE) return result;
    result.opened = true;
    LONG length = 0;
    EXPECT_EQ(mmioQueryHeaderLength(handle, &length, 0, 0), MMIO_SUCCESS);
    EXPECT_EQ(length, 1116);
    LONG got = 0;
    EXPECT_EQ(mmioGetHeader(handle, &result.header, sizeof(result.header), &got, 0, 0), MMIO_SUCCESS);
    EXPECT_EQ(got, 1116);
    const BITMAPINFOHEADER2& h = result.header.mmbmpInfoHeader;
    // The buffer is 16 bytes larger than the picture, so a read that ran past the last row would
    // show in its count. A 3 x 2 picture of 24 bits asks for 12 * 2 + 16 = 40 bytes and should get
    // 24. It starts zeroed, so whatever the read leaves untouched compares as 0.
    result.rows.assign(rowBytes(h.cx, h.cBitCount) * h.cy + 16, 0);
    result.readCount =
        mmioRead(handle, reinterpret_cast<char*>(result.rows.data()), static_cast<LONG>(result.rows.size()));
    // Drops the 16 spare bytes so that rows can be compared whole with the expected picture.
    result.rows.resize(rowBytes(h.cx, h.cBitCount) * h.cy);
    // A read at the end answers 0, not -1, which is the answer for a bad handle or bad arguments.
    // This must hold even when the first read delivered less than the whole picture.
    EXPECT_EQ(mmioRead(handle, reinterpret_cast<char*>(result.rows.data()), 1), 0) << "nothing after the end";
    EXPECT_EQ(mmioClose(handle, 0), 0);
    return result;
}

// Shared ground for the tests here, the parameterised ones included: a folder of its own for each
// test and a check afterwards that no image file was left open.
class ImageServices : public ::testing::Test {
protected:
    void TearDown() override {
        // Takes back any header length a test has set. The setting is not tied to a handle, so
        // left in place it would break the 1116 that readTranslated expects in a later test of the
        // same process.
        platform_test::setReportedHeaderLength(0);
        // Catches a handle that a test forgot to close, and also one that a refused open left
        // behind.
        EXPECT_EQ(platform_test::openImageFiles(), 0);
    }
    bmp_test::ScratchFolder folder;
};

// --- Identification ---------------------------------------------------------------------------

struct IdentifyCase {
    // Serves both as the end of the test's name, so it must be unique and made of letters, digits
    // or underscores, and as the file's name. The file gets no extension, so a picture must be
    // recognised from its content.
    const char* name;
    Bytes content;  // empty name of content with missing = true: no file at all
    bool missing;
    // With MMIO_ERROR here the fields below are not compared.
    ULONG result;
    FOURCC procedure;
    ULONG mediaType;
    // Compared under the MMIO_CANREADTRANSLATED bit alone; other abilities the service may report
    // do not matter to the test.
    ULONG flags;
};
// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the structure.
void PrintTo(const IdentifyCase& c, std::ostream* os) {
    *os << c.name;
}

class Identify : public ImageServices, public ::testing::WithParamInterface<IdentifyCase> {};

// A file of no known kind is still a success: text and an empty file give FOURCC_DOS with media
// type 0. An error is expected just for a path where nothing exists.
TEST_P(Identify, NamesTheProcedureMediaTypeAndAbilities) {
    const IdentifyCase& c = GetParam();
    // The path alone is made for an absent file; nothing is written there.
    const std::string file = c.missing ? folder.path("absent.bmp") : folder.write(c.name, c.content);
    MMFORMATINFO format{};
    FOURCC storage = 0;
    ASSERT_EQ(mmioIdentifyFile(file.c_str(), nullptr, &format, &storage, 0, 0), c.result);
    // Nothing was identified, so format and storage hold no answer to compare.
    if (c.result == MMIO_ERROR) return;
    EXPECT_EQ(format.fccIOProc, c.procedure);
    EXPECT_EQ(format.ulMediaType, c.mediaType);
    EXPECT_EQ(format.ulFlags & MMIO_CANREADTRANSLATED, c.flags);
    // The storage system is the same for every file that exists, whether or not its content is a
    // known format.
    EXPECT_EQ(storage, FOURCC_DOS);
}

// The eight signature bytes that open every PNG file, with none of the chunks that must follow.
const Bytes pngHeader = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const std::string svgSource =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><text x=\"2\" "
    "y=\"15\">Hi</text></svg>\n";
// Built from svgSource, which must stay defined above it: objects at namespace scope in one source
// file are initialised in the order of their definitions.
const Bytes svgText(svgSource.begin(), svgSource.end());

// BitmapFile{} is one pel of 24 bits with no pel data stored, so the file is just 14 + 40 = 54
// bytes, or 14 + 12 = 26 with the OS/2 1.x header. Identification therefore has to succeed on
// headers alone.
INSTANTIATE_TEST_SUITE_P(
    Files, Identify,
    ::testing::Values(
        IdentifyCase{"bitmap", bmp_test::build(BitmapFile{}), false, MMIO_SUCCESS, FOURCC_OS2BMP,
                     MMIO_MEDIATYPE_IMAGE, MMIO_CANREADTRANSLATED},
        IdentifyCase{"os2bitmap", bmp_test::build(BitmapFile{.headerSize = 12}), false, MMIO_SUCCESS,
                     FOURCC_OS2BMP, MMIO_MEDIATYPE_IMAGE, MMIO_CANREADTRANSLATED},
        IdentifyCase{"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, false, MMIO_SUCCESS, FOURCC_DOS, 0, 0},
        IdentifyCase{"empty", Bytes{}, false, MMIO_SUCCESS, FOURCC_DOS, 0, 0},
        // Recognised by its signature; reading it fails later.
        IdentifyCase{"pngsignature", pngHeader, false, MMIO_SUCCESS, FOURCC_QTIMAGE, MMIO_MEDIATYPE_IMAGE,
                     MMIO_CANREADTRANSLATED},
        IdentifyCase{"wave", bmp_test::waveFile(), false, MMIO_SUCCESS, FOURCC_WAVE, MMIO_MEDIATYPE_AUDIO, 0},
        // Vector pictures are not offered: drawing their text needs a GUI application.
        IdentifyCase{"svg", svgText, false, MMIO_SUCCESS, FOURCC_DOS, 0, 0},
        IdentifyCase{"missing", Bytes{}, true, MMIO_ERROR, 0, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ImageServices, AFolderOrNoNameIsNoFile) {
    MMFORMATINFO format{};
    // Joining an empty name to the folder gives the folder's own path with a slash at the end, so
    // this asks about a directory that does exist.
    EXPECT_EQ(mmioIdentifyFile(folder.path("").c_str(), nullptr, &format, nullptr, 0, 0), MMIO_ERROR);
    EXPECT_EQ(mmioIdentifyFile(nullptr, nullptr, &format, nullptr, 0, 0), MMIO_ERROR);
    MMIOINFO info{};
    info.ulTranslate = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    // The procedure is left at 0, so the open itself has to turn the folder down, without a call
    // to mmioIdentifyFile before it.
    EXPECT_EQ(mmioOpen(folder.path("").c_str(), &info, MMIO_READ), NULLHANDLE);
}

// Each open departs from the accepted form in one respect: no translation asked for, no
// information block at all, a sound procedure, or a further bit in the open flags. The files
// themselves are well formed, so the refusal comes from the request.
TEST_F(ImageServices, OnlyTranslatedReadingOfPicturesOpens) {
    const std::string picture = folder.write("p.bmp", bmp_test::build(BitmapFile{}));
    const std::string wave = folder.write("w.wav", bmp_test::waveFile());
    MMIOINFO untranslated{};
    untranslated.fccIOProc = FOURCC_OS2BMP;
    EXPECT_EQ(mmioOpen(picture.c_str(), &untranslated, MMIO_READ), NULLHANDLE);
    EXPECT_EQ(mmioOpen(picture.c_str(), nullptr, MMIO_READ), NULLHANDLE);
    MMIOINFO info{};
    info.ulTranslate = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    info.fccIOProc = FOURCC_WAVE;
    EXPECT_EQ(mmioOpen(wave.c_str(), &info, MMIO_READ), NULLHANDLE);
    info.fccIOProc = FOURCC_OS2BMP;
    EXPECT_EQ(mmioOpen(picture.c_str(), &info, MMIO_READ | 0x10), NULLHANDLE) << "writing is not offered";
    // A refused open must not count as an open file.
    EXPECT_EQ(platform_test::openImageFiles(), 0);
}

// One file is opened twice to show that the handles are independent: closing the first lowers the
// count to 1 and leaves the second to be closed with success later.
TEST_F(ImageServices, HandlesAreCountedAndStaleOnesFindNothing) {
    const std::string picture = folder.write("p.bmp", bmp_test::build(BitmapFile{}));
    MMIOINFO info{};
    info.ulTranslate = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    info.fccIOProc = FOURCC_OS2BMP;
    const HMMIO first = mmioOpen(picture.c_str(), &info, MMIO_READ);
    const HMMIO second = mmioOpen(picture.c_str(), &info, MMIO_READ);
    ASSERT_NE(first, NULLHANDLE);
    ASSERT_NE(second, NULLHANDLE);
    EXPECT_NE(first, second);
    EXPECT_EQ(platform_test::openImageFiles(), 2);
    EXPECT_EQ(mmioClose(first, 0), 0);
    EXPECT_EQ(platform_test::openImageFiles(), 1);
    char byte = 0;
    // Starts at a value other than 0 so that the check below proves the failing call wrote 0 into
    // it.
    LONG length = 7;
    MMIMAGEHEADER header{};
    // From here the first handle is stale. Reading answers -1, the header calls answer MMIO_ERROR,
    // and a second close answers something other than 0.
    EXPECT_EQ(mmioRead(first, &byte, 1), -1);
    EXPECT_EQ(mmioQueryHeaderLength(first, &length, 0, 0), MMIO_ERROR);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(mmioGetHeader(first, &header, sizeof(header), nullptr, 0, 0), MMIO_ERROR);
    EXPECT_NE(mmioClose(first, 0), 0);
    // These three calls use a live handle, so it is the argument that is refused: a buffer one
    // byte short of the header, a null buffer, and a negative count.
    EXPECT_EQ(mmioGetHeader(second, &header, sizeof(header) - 1, nullptr, 0, 0), MMIO_ERROR) << "too small";
    EXPECT_EQ(mmioRead(second, nullptr, 4), -1);
    EXPECT_EQ(mmioRead(second, &byte, -1), -1);
    EXPECT_EQ(mmioClose(second, 0), 0);
}

TEST_F(ImageServices, TheReportedHeaderLengthCanBeChangedForTests) {
    const std::string picture = folder.write("p.bmp", bmp_test::build(BitmapFile{}));
    MMIOINFO info{};
    info.ulTranslate = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    info.fccIOProc = FOURCC_OS2BMP;
    const HMMIO handle = mmioOpen(picture.c_str(), &info, MMIO_READ);
    ASSERT_NE(handle, NULLHANDLE);
    // Set after the file was opened, so the change has to reach handles that already exist.
    // TearDown takes it back.
    platform_test::setReportedHeaderLength(1000);
    LONG length = 0;
    EXPECT_EQ(mmioQueryHeaderLength(handle, &length, 0, 0), MMIO_SUCCESS);
    EXPECT_EQ(length, 1000);
    mmioClose(handle, 0);
}

// --- The translated form of bitmap files -------------------------------------------------------

struct DecodeCase {
    const char* name;
    // Describes the file to be written; width and height are also what the translated header is
    // checked against, with the sign of a top-down height removed.
    BitmapFile file;
    // Files of 1, 4, 8 and 24 bits keep their depth, while those of 16 and 32 bits are expected as
    // 24.
    USHORT bits;                            // of the translated picture
    // Uncompressed even for packed files. In rle4 the run 5, 0x12 repeats the pels 1 and 2 as 1,
    // 2, 1, 2, 1, which fill 0x12, 0x12, 0x10 and a padding byte.
    Bytes rows;                             // the translated rows, bottom first
    // Counts whole rows up to the last one the data reached. truncated24KeepsWhatIsThere has three
    // rows of 4 bytes but 6 bytes of data, which end in the second row, so 8 are delivered. In
    // truncatedTopDownKeepsTheTopRows the one stored row is the top one, last in the translated
    // order, so all rows are delivered and the bottom one is 0.
    LONG delivered;                         // what one big read delivers; -1: all rows
    // May be shorter than the real palette, since just the entries listed are compared; empty
    // means no check.
    std::vector<bmp_test::Colour> palette;  // the first palette entries expected
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Decode : public ImageServices, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decode, DeliversTheTranslatedRows) {
    const DecodeCase& c = GetParam();
    const Translated t = readTranslated(folder.write(std::string(c.name) + ".bmp", bmp_test::build(c.file)));
    ASSERT_TRUE(t.opened);
    const BITMAPINFOHEADER2& h = t.header.mmbmpInfoHeader;
    // A negative height marks a file stored top row first. The translated header gives the plain
    // height, as its rows are always put bottom first.
    const ULONG height = static_cast<ULONG>(c.file.height < 0 ? -c.file.height : c.file.height);
    EXPECT_EQ(t.header.ulHeaderLength, 1116u);
    EXPECT_EQ(t.header.ulMediaType, MMIO_MEDIATYPE_IMAGE);
    // The translated header has one form whatever the file's own header was, from 12 to 124 bytes.
    EXPECT_EQ(h.cbFix, 64u);
    EXPECT_EQ(h.cx, static_cast<ULONG>(c.file.width));
    EXPECT_EQ(h.cy, height);
    EXPECT_EQ(h.cPlanes, 1);
    EXPECT_EQ(h.cBitCount, c.bits);
    EXPECT_EQ(h.ulCompression, 0u);
    EXPECT_EQ(t.rows, c.rows);
    EXPECT_EQ(t.readCount, c.delivered >= 0 ? c.delivered : static_cast<LONG>(c.rows.size()));
    for (size_t i = 0; i < c.palette.size(); ++i) {
        const RGB2& entry = t.header.bmiColors[i];
        // Comparing the four values as one vector makes a failure show the whole entry. The
        // fourth, fcOptions, must be 0.
        EXPECT_EQ((std::vector<int>{entry.bBlue, entry.bGreen, entry.bRed, entry.fcOptions}),
                  (std::vector<int>{c.palette[i].blue, c.palette[i].green, c.palette[i].red, 0}))
            << "palette entry " << i;
    }
}

// Two rows of three 24-bit pels, 9 bytes each, with 3 zero bytes of padding to reach 12.
const Bytes rows24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
// The same two rows in the other order: what a top-down file holding rows24 must translate to.
const Bytes rows24Flipped = {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};

// The palette expected when a file brings fewer colours than its depth allows: the places beyond
// are filled with entry 0. Four entries and a total of 256 add 252 copies, so pel value 200 in
// such a file shows as colour 0. The palette given must not be empty.
std::vector<bmp_test::Colour> withEntryZeroBeyond(std::vector<bmp_test::Colour> palette, size_t total) {
    while (palette.size() < total) palette.push_back(palette[0]);
    return palette;
}

// Two rows traced. In rgb16Default555, 0x4210 holds 16 of 31 in all three colours, which widens to
// 132. In rle8, 3, 5 and 1, 7 give 5 5 5 7; 0, 0 ends the row; 0, 3 copies 1 2 3 and skips a
// filler byte; 0, 2, 2, 0 moves two pels right, leaving zeros; 2, 9 writes 9 9; and 0, 1 ends the
// picture.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Decode,
    ::testing::Values(
        DecodeCase{"rgb24", {.width = 3, .height = 2, .bits = 24, .pels = rows24}, 24, rows24, -1, {}},
        DecodeCase{"rgb24TopDown",
                   {.width = 3, .height = -2, .bits = 24, .pels = rows24},
                   24,
                   rows24Flipped,
                   -1,
                   {}},
        DecodeCase{"os2v1Rgb24",
                   {.headerSize = 12, .width = 3, .height = 2, .bits = 24, .pels = rows24},
                   24,
                   rows24,
                   -1,
                   {}},
        DecodeCase{"os2v2Rgb24Header64",
                   {.headerSize = 64, .width = 3, .height = 2, .bits = 24, .pels = rows24},
                   24,
                   rows24,
                   -1,
                   {}},
        DecodeCase{"indexed8",
                   {.width = 3,
                    .height = 2,
                    .bits = 8,
                    .palette = bmp_test::rampPalette(256),
                    .pels = {0, 1, 255, 0, 7, 8, 9, 0}},
                   8,
                   {0, 1, 255, 0, 7, 8, 9, 0},
                   -1,
                   bmp_test::rampPalette(256)},
        DecodeCase{"indexed8ShortPalette",
                   {.width = 3,
                    .height = 1,
                    .bits = 8,
                    .coloursUsed = 4,
                    .palette = bmp_test::rampPalette(4),
                    .pels = {3, 200, 1, 0}},
                   8,
                   {3, 200, 1, 0},
                   -1,
                   withEntryZeroBeyond(bmp_test::rampPalette(4), 256)},
        DecodeCase{"os2v1Indexed4",
                   {.headerSize = 12,
                    .width = 3,
                    .height = 2,
                    .bits = 4,
                    .palette = bmp_test::rampPalette(16),
                    .pels = {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0}},
                   4,
                   {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0},
                   -1,
                   bmp_test::rampPalette(16)},
        DecodeCase{"os2v2Indexed1Header16",
                   {.headerSize = 16,
                    .width = 10,
                    .height = 1,
                    .bits = 1,
                    .palette = {{1, 2, 3}, {4, 5, 6}},
                    .pels = {0xA5, 0xC0, 0, 0}},
                   1,
                   {0xA5, 0xC0, 0, 0},
                   -1,
                   {{1, 2, 3}, {4, 5, 6}}},
        DecodeCase{"rgb16Default555",
                   {.width = 3, .height = 1, .bits = 16, .pels = {0xFF, 0x7F, 0x1F, 0x00, 0x10, 0x42, 0, 0}},
                   24,
                   {255, 255, 255, 255, 0, 0, 132, 132, 132, 0, 0, 0},
                   -1,
                   {}},
        DecodeCase{"rgb16BitFields565",
                   {.width = 3,
                    .height = 1,
                    .bits = 16,
                    .compression = 3,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .pels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0}},
                   24,
                   {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
                   -1,
                   {}},
        DecodeCase{"rgb32Plain",
                   {.width = 2, .height = 1, .bits = 32, .pels = {1, 2, 3, 99, 4, 5, 6, 99}},
                   24,
                   {1, 2, 3, 4, 5, 6, 0, 0},
                   -1,
                   {}},
        DecodeCase{"rgb32V4MasksInHeader",
                   {.headerSize = 108,
                    .width = 2,
                    .height = 1,
                    .bits = 32,
                    .compression = 3,
                    .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
                    .pels = {1, 2, 3, 99, 4, 5, 6, 99}},
                   24,
                   {3, 2, 1, 6, 5, 4, 0, 0},
                   -1,
                   {}},
        DecodeCase{
            "rgb32V5TopDown",
            {.headerSize = 124, .width = 1, .height = -2, .bits = 32, .pels = {1, 2, 3, 0, 4, 5, 6, 0}},
            24,
            {4, 5, 6, 0, 1, 2, 3, 0},
            -1,
            {}},
        DecodeCase{"rle8",
                   {.width = 4,
                    .height = 3,
                    .bits = 8,
                    .compression = 1,
                    .palette = bmp_test::rampPalette(256),
                    .pels = {3, 5, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 2, 9, 0, 1}},
                   8,
                   {5, 5, 5, 7, 1, 2, 3, 0, 0, 0, 9, 9},
                   -1,
                   bmp_test::rampPalette(3)},
        DecodeCase{"rle8RunPastRowEndIsCut",
                   {.width = 2,
                    .height = 2,
                    .bits = 8,
                    .compression = 1,
                    .palette = bmp_test::rampPalette(256),
                    .pels = {5, 4, 0, 0, 1, 6, 0, 1}},
                   8,
                   {4, 4, 0, 0, 6, 0, 0, 0},
                   -1,
                   {}},
        DecodeCase{"rle8DeltaOffTheTopEndsThePicture",
                   {.width = 2,
                    .height = 2,
                    .bits = 8,
                    .compression = 1,
                    .palette = bmp_test::rampPalette(256),
                    .pels = {2, 1, 0, 2, 0, 5, 2, 3, 0, 1}},
                   8,
                   {1, 1, 0, 0, 0, 0, 0, 0},
                   -1,
                   {}},
        DecodeCase{"rle8WithoutEndKeepsTheRowsReached",
                   {.width = 4,
                    .height = 3,
                    .bits = 8,
                    .compression = 1,
                    .palette = bmp_test::rampPalette(256),
                    .pels = {4, 1, 0, 0, 2, 2}},
                   8,
                   {1, 1, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0},
                   8,
                   {}},
        DecodeCase{"rle4",
                   {.width = 5,
                    .height = 2,
                    .bits = 4,
                    .compression = 2,
                    .palette = bmp_test::rampPalette(16),
                    .pels = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}},
                   4,
                   {0x12, 0x12, 0x10, 0, 0x34, 0x50, 0, 0},
                   -1,
                   {}},
        DecodeCase{"truncated24KeepsWhatIsThere",
                   {.width = 1, .height = 3, .bits = 24, .pels = {1, 2, 3, 0, 4, 5}},
                   24,
                   {1, 2, 3, 0, 4, 5, 0, 0, 0, 0, 0, 0},
                   8,
                   {}},
        DecodeCase{"truncatedTopDownKeepsTheTopRows",
                   {.width = 1, .height = -2, .bits = 24, .pels = {1, 2, 3, 0}},
                   24,
                   {0, 0, 0, 0, 1, 2, 3, 0},
                   -1,
                   {}},
        DecodeCase{"noPelsDeliversNothing", {.width = 2, .height = 2, .bits = 24}, 24, Bytes(16, 0), 0, {}},
        DecodeCase{"largestWidth",
                   {.width = 16384,
                    .height = 1,
                    .bits = 1,
                    .palette = {{0, 0, 0}, {9, 9, 9}},
                    .pels = Bytes(2048, 0x81)},
                   1,
                   Bytes(2048, 0x81),
                   -1,
                   {}}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Refusal of hostile files ------------------------------------------------------------------

struct RefuseCase {
    const char* name;
    // Finished bytes, not a BitmapFile, so that a case can also be a file that build cannot make,
    // such as a bare signature or a header cut off midway.
    Bytes content;
};
void PrintTo(const RefuseCase& c, std::ostream* os) {
    *os << c.name;
}

class Refuse : public ImageServices, public ::testing::WithParamInterface<RefuseCase> {};

// The refusal has to come at the open, before a caller could size a buffer from the header.
// TearDown then checks that no file stayed open.
TEST_P(Refuse, OpensNothing) {
    const std::string file = folder.write(std::string(GetParam().name) + ".bmp", GetParam().content);
    MMIOINFO info{};
    info.ulTranslate = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    info.fccIOProc = FOURCC_OS2BMP;
    EXPECT_EQ(mmioOpen(file.c_str(), &info, MMIO_READ), NULLHANDLE);
    // With procedure 0 the service identifies the file itself, and that way in must refuse it too.
    info.fccIOProc = 0;
    EXPECT_EQ(mmioOpen(file.c_str(), &info, MMIO_READ), NULLHANDLE) << "nor when identified by the service";
}

// Fields that an entry leaves out keep the defaults of BitmapFile: one plane, 24 bits, no
// compression and a 40-byte header. bitFieldsWith24Bits relies on this and does not name its
// depth.
Bytes file(BitmapFile f) {
    return bmp_test::build(f);
}
// Overwrites the offset once the file is built. Setting pelOffset instead would make build pad the
// file up to that place, and the offset would then lie within it.
Bytes withOffset(BitmapFile f, uint32_t offset) {
    Bytes out = bmp_test::build(f);
    // Byte 10 is where the file header keeps the offset of the pels. The files given here are 14 +
    // 40 + 16 = 70 bytes long, so 5000 lies beyond the end and 30 inside the header, which ends at
    // 54.
    bmp_test::put32(out, 10, offset);
    return out;
}
// Keeps the first size bytes. The size must be below the current one, as resize would otherwise
// add zeros; the case here keeps 40 of 54 bytes.
Bytes cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// Sizes are tried just past the limit: a side of 16385 is refused where largestWidth shows 16384
// accepted. The total has its own limit, since 10000 x 10000 pels of 3 bytes are 300,000,000
// bytes, over 256 MiB (268,435,456), with both sides within the cap. INT32_MIN has no positive
// counterpart in 32 bits. Compression 3 means bit fields under a Windows header but Huffman coding
// under the 64-byte OS/2 one, and is refused there.
INSTANTIATE_TEST_SUITE_P(
    Hostile, Refuse,
    ::testing::Values(
        RefuseCase{"zeroWidth", file({.width = 0, .height = 2, .pels = Bytes(16)})},
        RefuseCase{"zeroHeight", file({.width = 2, .height = 0, .pels = Bytes(16)})},
        RefuseCase{"negativeWidth", file({.width = -2, .height = 2, .pels = Bytes(16)})},
        RefuseCase{"widthOverflow", file({.width = 0xFFFFFFFF, .height = 2, .bits = 32, .pels = Bytes(16)})},
        RefuseCase{"widthOverCap", file({.width = 16385, .height = 1, .bits = 1, .pels = Bytes(16)})},
        RefuseCase{"heightOverCap", file({.width = 1, .height = 16385, .bits = 1, .pels = Bytes(16)})},
        RefuseCase{"topDownOverCap", file({.width = 1, .height = -16385, .bits = 1, .pels = Bytes(16)})},
        RefuseCase{"heightIntMin", file({.width = 2, .height = INT32_MIN, .pels = Bytes(16)})},
        RefuseCase{"over256MiBOfPels", file({.width = 10000, .height = 10000, .pels = Bytes(16)})},
        RefuseCase{"os2v1Huge",
                   file({.headerSize = 12, .width = 0xFFFF, .height = 0xFFFF, .pels = Bytes(16)})},
        RefuseCase{"os2v2Huge",
                   file({.headerSize = 64, .width = 0x80000000, .height = 0x80000000, .pels = Bytes(16)})},
        RefuseCase{"planes0", file({.width = 2, .height = 2, .planes = 0, .pels = Bytes(16)})},
        RefuseCase{"planes2", file({.width = 2, .height = 2, .planes = 2, .pels = Bytes(16)})},
        RefuseCase{"bits0", file({.width = 2, .height = 2, .bits = 0, .pels = Bytes(16)})},
        RefuseCase{"bits2", file({.width = 2, .height = 2, .bits = 2, .pels = Bytes(16)})},
        RefuseCase{"bits7", file({.width = 2, .height = 2, .bits = 7, .pels = Bytes(16)})},
        RefuseCase{"os2v1Bits16",
                   file({.headerSize = 12, .width = 2, .height = 2, .bits = 16, .pels = Bytes(16)})},
        RefuseCase{"palette257",
                   file({.width = 2, .height = 2, .bits = 8, .coloursUsed = 257, .pels = Bytes(16)})},
        RefuseCase{"palette3For1Bit",
                   file({.width = 2, .height = 2, .bits = 1, .coloursUsed = 3, .pels = Bytes(16)})},
        RefuseCase{"offsetBeyondFile", withOffset({.width = 2, .height = 2, .pels = Bytes(16)}, 5000)},
        RefuseCase{"offsetMax", withOffset({.width = 2, .height = 2, .pels = Bytes(16)}, 0xFFFFFFFF)},
        RefuseCase{"offsetInsideHeader", withOffset({.width = 2, .height = 2, .pels = Bytes(16)}, 30)},
        RefuseCase{"headerCutShort", cut(file({.width = 2, .height = 2}), 40)},
        RefuseCase{"masksCutShort", file({.width = 2, .height = 2, .bits = 32, .compression = 3})},
        RefuseCase{"rle8With4Bits",
                   file({.width = 2, .height = 2, .bits = 4, .compression = 1, .pels = {0, 1}})},
        RefuseCase{"rle4With8Bits",
                   file({.width = 2, .height = 2, .bits = 8, .compression = 2, .pels = {0, 1}})},
        RefuseCase{"rleTopDown",
                   file({.width = 2, .height = -2, .bits = 8, .compression = 1, .pels = {0, 1}})},
        RefuseCase{"bitFieldsWith24Bits",
                   file({.width = 2, .height = 2, .compression = 3, .masks = {1, 2, 4}, .pels = Bytes(16)})},
        RefuseCase{
            "os2v2Huffman",
            file({.headerSize = 64, .width = 8, .height = 1, .bits = 1, .compression = 3, .pels = Bytes(4)})},
        RefuseCase{"jpegCompression", file({.width = 2, .height = 2, .compression = 4, .pels = Bytes(16)})},
        RefuseCase{"unknownHeaderSize",
                   file({.headerSize = 200, .width = 2, .height = 2, .pels = Bytes(16)})},
        RefuseCase{"signatureOnly", Bytes{'B', 'M'}}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Other formats through Qt's reader ---------------------------------------------------------

TEST_F(ImageServices, PngIsReadAsTwentyFourBitsBottomRowFirst) {
    // TORVAN_IMAGE_FIXTURES comes from the build and names the folder of stored pictures. The PNG
    // takes the same path through readTranslated as the bitmaps, so its header and read checks
    // apply here too.
    const Translated t = readTranslated(std::string(TORVAN_IMAGE_FIXTURES) + "/valid/rgb-3x2.png");
    ASSERT_TRUE(t.opened);
    EXPECT_EQ(t.header.mmbmpInfoHeader.cx, 3u);
    EXPECT_EQ(t.header.mmbmpInfoHeader.cy, 2u);
    EXPECT_EQ(t.header.mmbmpInfoHeader.cBitCount, 24);
    // The file's top row is red, green, blue; its bottom row (10,20,30), (40,50,60), (70,80,90).
    const Bytes expected = {30, 20, 10,  60, 50,  40, 90,  80, 70, 0, 0, 0,
                            0,  0,  255, 0,  255, 0,  255, 0,  0,  0, 0, 0};
    // Pels are stored blue, green, red, so (10,20,30) becomes 30, 20, 10. Both rows end in 3 bytes
    // of zero padding.
    EXPECT_EQ(t.rows, expected);
    // Two rows of 12 bytes, although the read asked for 40.
    EXPECT_EQ(t.readCount, 24);
}

TEST_F(ImageServices, PngOverTheSizeCapIsRefusedFromItsHeader) {
    const std::string wide = std::string(TORVAN_IMAGE_FIXTURES) + "/malformed/refuse-png-too-wide.png";
    MMFORMATINFO format{};
    // Identification has to succeed first. Otherwise readTranslated would stop there, and opened
    // would be false without the open ever being tried.
    ASSERT_EQ(mmioIdentifyFile(wide.c_str(), nullptr, &format, nullptr, 0, 0), MMIO_SUCCESS);
    EXPECT_EQ(format.fccIOProc, FOURCC_QTIMAGE);
    // Hence the refusal comes from mmioOpen: a picture over the cap is still named as one, but
    // gives no handle and no header to size a buffer from.
    EXPECT_FALSE(readTranslated(wide).opened);
}

}  // namespace
