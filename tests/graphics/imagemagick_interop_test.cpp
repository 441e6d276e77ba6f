// SPDX-License-Identifier: MIT
// Bitmap files written by ImageMagick in its BMP2/BMP3/BMP variants and depths, read by the loader and
// compared pel by pel with what ImageMagick itself reads back from the same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/bitmap_file.h"
#include "tests/platform/mmio_bmp_writer.h"

namespace {

using bmp_test::Bytes;

// The distribution's ImageMagick; another convert on the path may be something else.
constexpr const char* imageMagick = "/usr/bin/convert";
// The odd width makes padding matter: 13 pels take 39 bytes at 24 bits and are padded to 40, 13
// become 16 at 8 bits, and 7 become 8 at 4 bits.
constexpr int width = 13;  // odd, so that rows are padded at every depth
constexpr int height = 7;

// Runs the command through the shell and appends its standard output to output. The pipe is read
// to its end even when nobody wants the bytes, so the command can't stall on a full pipe or die
// writing to a closed one. True only for exit status 0.
bool run(const std::string& command, Bytes* output = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        if (output != nullptr) output->insert(output->end(), buffer, buffer + n);
    }
    return pclose(pipe) == 0;
}

// A file that can't be opened comes back as an empty vector, which the caller's size check turns
// into a failure.
Bytes readFile(const std::string& path) {
    Bytes bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// Little-endian, as BMP stores its numbers. The top byte is widened before the shift because a
// value of 128 or more shifted by 24 doesn't fit in an int. The caller must make sure that at + 3
// is inside b.
uint32_t u32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t u16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The last three fields are checked against the written file before any pel is compared, so a
// variant that ImageMagick stores in another form fails instead of quietly testing the wrong path.
struct Variant {
    const char* name;
    const char* options;  // between the source and the output file
    const char* prefix;   // ImageMagick's output format
    uint32_t headerSize;  // what the file must turn out to hold
    uint16_t bits;
    uint32_t compression;
};
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

class ImageMagickFiles : public ::testing::TestWithParam<Variant> {
protected:
    // Skipping or failing an assertion here also keeps the test body from running, so the body can
    // rely on the program and on source being there.
    void SetUp() override {
        if (access(imageMagick, X_OK) != 0) GTEST_SKIP() << imageMagick << " is not installed";
        ASSERT_TRUE(folder.valid());
        // A source of varied colours for ImageMagick to quantise.
        Bytes ppm;
        // Binary PPM: the size, the largest sample value and one newline, after which the samples
        // follow as red, green and blue, top row first and without padding.
        const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        ppm.assign(head.begin(), head.end());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The casts keep the low 8 bits, so the larger sums wrap round: the pel at x 12, y
                // 6 gets 228, 258 - 256 = 2 and 842 - 768 = 74.
                ppm.push_back(static_cast<uint8_t>(x * 19));
                ppm.push_back(static_cast<uint8_t>(y * 37 + x * 3));
                ppm.push_back(static_cast<uint8_t>(x * y * 11 + 50));
            }
        }
        source = folder.write("source.ppm", ppm);
    }
    bmp_test::ScratchFolder folder;
    std::string source;
};

// The reference is ImageMagick's reading of the written file, not the source picture, because
// reducing to a palette or to 16 bits changes the colours before the loader ever sees them.
TEST_P(ImageMagickFiles, LoadTheSamePelsImageMagickReads) {
    const Variant& v = GetParam();
    const std::string file = folder.path(std::string(v.name) + ".bmp");
    // The quotes keep each path one shell word; the options stay unquoted so that the shell splits
    // them.
    ASSERT_TRUE(run(std::string(imageMagick) + " '" + source + "' " + v.options + " " + v.prefix + ":'" +
                    file + "'"));

    // What ImageMagick really wrote.
    const Bytes written = readFile(file);
    // 14 bytes of file header and the 12 of the shortest info header, enough for the reads at
    // offsets 14 and 24.
    ASSERT_GE(written.size(), 26u);
    const uint32_t headerSize = u32(written, 14);
    ASSERT_EQ(headerSize, v.headerSize);
    // The 12-byte header holds width and height in 16 bits each, the longer ones in 32, which
    // moves the bit count from offset 24 to 28.
    const uint16_t bits = headerSize == 12 ? u16(written, 24) : u16(written, 28);
    ASSERT_EQ(bits, v.bits);
    // The 12-byte header has no compression field, so it counts as 0; offset 30 already lies
    // beyond that header.
    ASSERT_EQ(headerSize == 12 ? 0u : u32(written, 30), v.compression);

    Bytes expected;  // red, green, blue; top row first
    ASSERT_TRUE(run(std::string(imageMagick) + " '" + file + "' -depth 8 rgb:-", &expected));
    ASSERT_EQ(expected.size(), static_cast<size_t>(width * height * 3));

    PictureInfo info{};
    void* pels = nullptr;
    BITMAPINFOHEADER2 header{};
    BITMAPINFO2* table = nullptr;
    ASSERT_EQ(readBitmapFile(info, file.c_str(), &pels, &header, &table), 1);
    EXPECT_EQ(info.width, static_cast<ULONG>(width));
    EXPECT_EQ(info.height, static_cast<ULONG>(height));

    // 1-bit pictures ignore their palette: a clear bit is white, a set bit black.
    const size_t paletteAt = 14 + headerSize;
    // Palette entries are blue, green, red, with a fourth reserved byte in all but the 12-byte
    // header's files.
    const size_t entry = headerSize == 12 ? 3 : 4;
    // Turns the stored order into red, green, blue to match expected. Called only for 1-bit files,
    // since deeper ones may have no palette.
    auto paletteColour = [&](int index) {
        const size_t at = paletteAt + index * entry;
        return Bytes{written[at + 2], written[at + 1], written[at]};
    };

    const size_t row = (width * 3 + 3) / 4 * 4;
    const auto* got = static_cast<const uint8_t*>(pels);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* imPel = &expected[(static_cast<size_t>(y) * width + x) * 3];
            Bytes want{imPel[0], imPel[1], imPel[2]};
            if (bits == 1) {
                // Works back from the colour to the bit. If both palette entries are equal the bit
                // can't be told, and the pel counts as clear.
                const bool set = want == paletteColour(1) && want != paletteColour(0);
                want = set ? Bytes{0, 0, 0} : Bytes{255, 255, 255};
            }
            // The loader's rows run bottom first and are padded, ImageMagick's run top first
            // without padding: y 0 is row 6 here, starting at byte 6 * 40 = 240.
            const uint8_t* ours = got + static_cast<size_t>(height - 1 - y) * row + 3 * x;
            const Bytes have{ours[2], ours[1], ours[0]};
            // Counts every mismatch but prints the first five only, so a picture that is wrong
            // throughout doesn't flood the log.
            if (have != want && ++mismatches <= 5) {
                ADD_FAILURE() << "pel " << x << "," << y << ": ours " << int(have[0]) << " " << int(have[1])
                              << " " << int(have[2]) << ", ImageMagick's " << int(want[0]) << " "
                              << int(want[1]) << " " << int(want[2]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::free(pels);
    std::free(table);
}

// The prefix picks the header, the options the depth and packing. Compression 1 is RLE8, 3 means
// that colour masks describe the pels. Names become file and test names, so they must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Variants, ImageMagickFiles,
    ::testing::Values(Variant{"bmp3_24", "-type truecolor", "BMP3", 40, 24, 0},
                      Variant{"bmp2_24", "-type truecolor", "BMP2", 12, 24, 0},
                      Variant{"bmp_24", "-type truecolor", "BMP", 124, 24, 0},
                      Variant{"bmp3_8", "-type palette -depth 8 -compress none", "BMP3", 40, 8, 0},
                      Variant{"bmp3_8_rle", "-type palette -depth 8 -compress RLE", "BMP3", 40, 8, 1},
                      Variant{"bmp2_8", "-type palette -depth 8", "BMP2", 12, 8, 0},
                      Variant{"bmp3_4", "-colors 16 -type palette -compress none", "BMP3", 40, 4, 0},
                      Variant{"bmp2_4", "-colors 16 -type palette", "BMP2", 12, 4, 0},
                      Variant{"bmp3_1", "-type bilevel", "BMP3", 40, 1, 0},
                      Variant{"bmp2_1", "-type bilevel", "BMP2", 12, 1, 0},
                      Variant{"bmp3_16_565", "-define bmp:subtype=RGB565", "BMP3", 40, 16, 3},
                      Variant{"bmp_32_alpha", "-alpha set -channel A -evaluate set 50% +channel", "BMP", 124,
                              32, 3}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
