// SPDX-License-Identifier: MIT
// The bitmap writer and the colour quantizer of the art tool, read back with Qt's own
// bitmap reader (an independent decoder) and checked byte by byte where the layout matters.
#include "tools/bmp_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>

#include "tools/colour_quantizer.h"

namespace {

// Joins four bytes with the lowest first. The casts to quint8 keep a byte of 0x80 or more from
// being sign-extended over the others, and the top byte is widened to quint32 so that its shift
// cannot run into an int's sign bit. The bytes 36 04 00 00 give 0x436, or 1078. The caller must
// make sure that at + 3 lies inside the array.
quint32 u32(const QByteArray& bytes, int at) {
    return static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8) |
           (static_cast<quint8>(bytes[at + 2]) << 16) |
           (static_cast<quint32>(static_cast<quint8>(bytes[at + 3])) << 24);
}

quint16 u16(const QByteArray& bytes, int at) {
    return static_cast<quint16>(static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8));
}

// Naming the format makes Qt use its bitmap reader instead of probing the content. A failed read
// gives a null image, which stays null through the conversion, so callers see the failure as a
// wrong size.
QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// An indexed picture whose rows differ, with runs and single pels, of an odd width so that
// every depth needs row padding.
QImage indexedPattern(int width, int height, int colours) {
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    // 37 is odd, so the red values differ for any i below 256. No two entries share a colour, and
    // a wrong index therefore shows up as a wrong pel.
    for (int i = 0; i < colours; ++i)
        table.append(qRgb((i * 37) % 256, (i * 91 + 40) % 256, (i * 13 + 200) % 256));
    // Index 0 must be white and index 1 black here, because the writer refuses a one-bit picture
    // with the opposite table.
    if (colours == 2) table = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    image.setColorTable(table);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The left half repeats one index per row and the right half steps by 7. With width 13
            // and 5 colours, row 1 holds index 1 six times, then 0, 2, 4 and so on. colours must
            // not be 0, since it is the divisor.
            const int run = x < width / 2 ? (y % colours) : ((x * 7 + y * 3) % colours);
            image.setPixel(x, y, static_cast<uint>(run));
        }
    }
    return image;
}

// One row of the round-trip table. The name becomes the suffix of the test's name, so it must be
// unique and made of letters, digits or underscores. The 24-bit rows leave colours at 0 because
// their source is built with a fixed 200.
struct RoundTrip {
    const char* name;
    int bitCount;
    BmpWriter::Header header;
    BmpWriter::Compression compression;
    int colours;
    int width;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BmpRoundTrip, DecodesToTheSamePels) {
    const RoundTrip& c = GetParam();
    const QImage source = c.bitCount == 24
                              ? indexedPattern(c.width, 7, 200).convertToFormat(QImage::Format_RGB32)
                              : indexedPattern(c.width, 7, c.colours);
    const QByteArray bytes = BmpWriter::encode(source, {c.bitCount, c.header, c.compression});
    ASSERT_FALSE(bytes.isEmpty());

    // File header and info header as the loaders read them.
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(bytes, 2), static_cast<quint32>(bytes.size()));
    // The info header's first field is its own size, which is how a reader tells the two kinds
    // apart.
    const quint32 infoSize = c.header == BmpWriter::Header::Os2 ? 64 : 40;
    EXPECT_EQ(u32(bytes, 14), infoSize);
    EXPECT_EQ(u32(bytes, 18), static_cast<quint32>(c.width));
    EXPECT_EQ(u32(bytes, 22), 7u);
    EXPECT_EQ(u16(bytes, 26), 1);
    EXPECT_EQ(u16(bytes, 28), c.bitCount);
    // The palette is written at full length for its depth, however few colours the picture uses.
    // The 5-colour rle8 case still has 256 entries of four bytes, so its pels start at 14 + 40 +
    // 1024 = 1078.
    const quint32 palette = c.bitCount == 24 ? 0 : (1u << c.bitCount);
    EXPECT_EQ(u32(bytes, 10), 14 + infoSize + 4 * palette);
    // Only uncompressed pels have a size known in advance. At 24 bits, 13 pels take 39 bytes,
    // padded to 40, so seven rows make 280. The length of run-length data depends on the picture.
    if (c.compression == BmpWriter::Compression::None) {
        EXPECT_EQ(bytes.size() - static_cast<int>(u32(bytes, 10)),
                  BmpWriter::rowBytes(c.width, c.bitCount) * 7);
    }

    const QImage decoded = decode(bytes);
    // This has to stop the test before the loop, which would otherwise read pels outside a null or
    // smaller image.
    ASSERT_EQ(decoded.size(), source.size());
    const QImage expected = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < c.width; ++x) {
            ASSERT_EQ(decoded.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
        }
    }
}

// Width 13 leaves each depth short of a four-byte boundary: 39 bytes at 24 bits, 13 at 8, 7 at 4
// and 2 at 1. At width 601 with 3 colours, the left half is a run of 300 pels, over the 255 a
// count byte holds, and the right half is 301 pels in which no two neighbours match.
INSTANTIATE_TEST_SUITE_P(
    Depths, BmpRoundTrip,
    ::testing::Values(
        RoundTrip{"rgb24", 24, BmpWriter::Header::Windows, BmpWriter::Compression::None, 0, 13},
        RoundTrip{"rgb24os2", 24, BmpWriter::Header::Os2, BmpWriter::Compression::None, 0, 13},
        RoundTrip{"palette8", 8, BmpWriter::Header::Windows, BmpWriter::Compression::None, 200, 13},
        RoundTrip{"palette8os2", 8, BmpWriter::Header::Os2, BmpWriter::Compression::None, 200, 13},
        RoundTrip{"rle8", 8, BmpWriter::Header::Windows, BmpWriter::Compression::Rle8, 5, 13},
        // Runs longer than one count byte holds, and literal stretches of odd length.
        RoundTrip{"rle8wide", 8, BmpWriter::Header::Windows, BmpWriter::Compression::Rle8, 3, 601},
        RoundTrip{"palette4", 4, BmpWriter::Header::Windows, BmpWriter::Compression::None, 16, 13},
        RoundTrip{"mono1", 1, BmpWriter::Header::Windows, BmpWriter::Compression::None, 2, 13}),
    [](const ::testing::TestParamInfo<RoundTrip>& test) { return std::string(test.param.name); });

TEST(BmpWriter, MonoSetBitsAreBlackMostSignificantFirst) {
    QImage image(10, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    image.setPixel(0, 0, 1);
    // Pel 8 is the first of the second byte, so it must land in that byte's top bit just as pel 0
    // does in the first.
    image.setPixel(8, 0, 1);
    const QByteArray bytes = BmpWriter::encode(image, {1});
    ASSERT_FALSE(bytes.isEmpty());
    const int pels = static_cast<int>(u32(bytes, 10));
    EXPECT_EQ(static_cast<quint8>(bytes[pels]), 0x80);
    EXPECT_EQ(static_cast<quint8>(bytes[pels + 1]), 0x80);
    EXPECT_EQ(bytes.size() - pels, 4);  // 10 pels: 2 bytes, padded to 4
}

TEST(BmpWriter, BottomRowComesFirst) {
    QImage image(1, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(10, 20, 30));  // top
    image.setPixel(0, 1, qRgb(40, 50, 60));  // bottom
    const QByteArray bytes = BmpWriter::encode(image, {24});
    const int pels = static_cast<int>(u32(bytes, 10));
    EXPECT_EQ(bytes.mid(pels, 3), QByteArray("\x3c\x32\x28", 3));  // blue, green, red of the bottom
    // One 24-bit pel takes three bytes and one of padding, so the upper row starts four bytes on.
    EXPECT_EQ(bytes.mid(pels + 4, 3), QByteArray("\x1e\x14\x0a", 3));
}

TEST(BmpWriter, RefusesWhatTheFormatCannotHold) {
    const QImage seventeen = indexedPattern(5, 3, 17);
    EXPECT_TRUE(BmpWriter::encode(seventeen, {4}).isEmpty());
    // The same picture is accepted at 8 bits, which shows that the refusal above comes from 17
    // colours not fitting in 16 entries.
    EXPECT_FALSE(BmpWriter::encode(seventeen, {8}).isEmpty());

    QImage inverted(4, 1, QImage::Format_Indexed8);
    inverted.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    inverted.fill(0);
    EXPECT_TRUE(BmpWriter::encode(inverted, {1}).isEmpty())
        << "a reader that ignores the palette would invert it";

    const QImage rgb = seventeen.convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(BmpWriter::encode(rgb, {8}).isEmpty());
    EXPECT_TRUE(
        BmpWriter::encode(rgb, {24, BmpWriter::Header::Windows, BmpWriter::Compression::Rle8}).isEmpty());
    EXPECT_TRUE(BmpWriter::encode(rgb, {16}).isEmpty());
    EXPECT_TRUE(BmpWriter::encode(QImage(), {24}).isEmpty());

    // Its three pels have the indices 0, 3 and 2, from 0, 7 % 4 and 14 % 4.
    QImage outside = indexedPattern(3, 1, 4);
    outside.setColorCount(2);  // pels 2 and 3 now point past the table
    EXPECT_TRUE(BmpWriter::encode(outside, {8}).isEmpty());
}

TEST(BmpWriter, WriteLeavesNoFileWhenItCannotEncode) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const QString path = QDir::temp().filePath(
        QStringLiteral("torvan-bmp-writer-%1.bmp").arg(QCoreApplication::applicationPid()));
    EXPECT_FALSE(BmpWriter::write(path, QImage(), {24}));
    EXPECT_FALSE(QFile::exists(path));
    // This picture can be encoded, so the false result comes from the folder that cannot be
    // opened.
    EXPECT_FALSE(BmpWriter::write(QStringLiteral("/nonexistent-folder/x.bmp"), indexedPattern(3, 3, 4), {8}));
}

TEST(ColourQuantizer, KeepsAFewColoursExactly) {
    // Converting to RGB32 drops the colour table, so the quantizer has to find the twelve colours
    // from the pels alone.
    const QImage source = indexedPattern(9, 9, 12).convertToFormat(QImage::Format_RGB32);
    const QImage reduced = ColourQuantizer::reduce(source, 16);
    ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
    EXPECT_LE(reduced.colorCount(), 16);
    EXPECT_EQ(reduced.convertToFormat(QImage::Format_RGB32), source);
}

// Red and green alone identify x and y, so all 128 * 96 = 12288 pels have different colours, far
// more than any budget used here. Green stays between 40 and 230, which keeps the field clear of
// pure black and white.
QImage smoothField() {
    QImage image(128, 96, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 2, y * 2 + 40, (x + y) % 256));
    }
    return image;
}

TEST(ColourQuantizer, ManyColoursFitTheBudgetCloselyAndTheSameEveryRun) {
    const QImage source = smoothField();
    for (int budget : {16, 256}) {
        const QImage reduced = ColourQuantizer::reduce(source, budget);
        EXPECT_LE(reduced.colorCount(), budget);
        const QImage shown = reduced.convertToFormat(QImage::Format_RGB32);
        // The largest difference in any single channel over the whole picture, so one badly
        // matched pel is enough to fail; an average would hide it.
        int worst = 0;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QRgb a = source.pixel(x, y);
                const QRgb b = shown.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        EXPECT_LE(worst, budget == 256 ? 24 : 80) << budget << " colours";
        // A second reduction of the same source must give an equal image, so the result may not
        // depend on chance or on state left by the first.
        EXPECT_EQ(ColourQuantizer::reduce(source, budget), reduced);
    }
}

TEST(ColourQuantizer, ReservedColoursBelongToTheirExactPelsOnly) {
    QImage source = smoothField();
    source.setPixel(0, 0, qRgb(255, 255, 255));
    source.setPixel(1, 0, qRgb(0, 0, 0));
    // This pel and the next are one step per channel away from a reserved colour. A plain
    // nearest-colour search over the whole palette could give them the reserved entries, which the
    // last two checks rule out.
    source.setPixel(2, 0, qRgb(254, 254, 254));
    source.setPixel(3, 0, qRgb(1, 1, 1));
    const QImage reduced = ColourQuantizer::reduce(source, 64, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const QImage shown = reduced.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_NE(shown.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_NE(shown.pixel(3, 0), qRgb(0, 0, 0));
}

}  // namespace
