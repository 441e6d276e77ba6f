// SPDX-License-Identifier: MIT
#include "tools/bmp_writer.h"

#include <QSaveFile>

namespace {

// Builds a bitmap file in memory and, for write, stores it on disk. encode first refuses images
// and formats that do not match, then has packRows or encodeRle8 produce the pels, because the
// headers written before them must already state their length. Headers, palette and pels are
// appended strictly in file order, numbers low byte first. An empty array is the sign of refusal,
// and write turns it into false.
void putU16(QByteArray& out, quint32 value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first: 0x12345678 goes out as 78 56 34 12.
void putU32(QByteArray& out, quint32 value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// The "BM" mark (2), the file size (4), two reserved words (2 + 2) and the offset of the pels (4).
constexpr quint32 fileHeaderSize = 14;
constexpr quint32 compressionRle8 = 1;
// 2835 pels per metre is 72 dots per inch.
constexpr quint32 pelsPerMetre = 2835;

// packRows relies on this check: an index too large for its depth would spill into the
// neighbouring pel's bits.
bool tableFits(const QImage& image, int bitCount) {
    if (image.format() != QImage::Format_Indexed8) return false;
    const int colours = image.colorCount();
    // At most 2, 16 or 256 colours for 1, 4 or 8 bits; an image without a table is refused too.
    if (colours < 1 || colours > (1 << bitCount)) return false;
    if (bitCount == 1) {
        // The game's reader ignores the palette of a 1-bit file: clear is white, set is black.
        if (image.colorTable().value(0) != qRgb(255, 255, 255)) return false;
        if (colours == 2 && image.colorTable().value(1) != qRgb(0, 0, 0)) return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Stricter than the depth asks: with 5 colours, index 5 is refused even in 4 bits, so
            // no pel lands on the black filler entries encode adds.
            if (line[x] >= colours) return false;
        }
    }
    return true;
}

}  // namespace

int BmpWriter::rowBytes(int width, int bitCount) {
    // Rounds up twice, to whole bytes and then to 4: 5 pels of 24 bits are 15 bytes, stored as 16;
    // 9 pels of 1 bit are 2 bytes, stored as 4.
    const int bytes = (bitCount * width + 7) / 8;
    return (bytes + 3) / 4 * 4;
}

QByteArray BmpWriter::packRows(const QImage& image, int bitCount) {
    const int width = image.width();
    const int height = image.height();
    const int stride = rowBytes(width, bitCount);
    // The zeros matter: the 4-bit and 1-bit cases only OR bits in, and the padding at the row's
    // end is never written.
    QByteArray rows(stride * height, '\0');
    for (int row = 0; row < height; ++row) {
        // The file's first row is the picture's bottom row.
        const int y = height - 1 - row;
        auto* out = reinterpret_cast<uchar*>(rows.data()) + row * stride;
        if (bitCount == 24) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                // The file wants blue, green, red.
                out[3 * x] = static_cast<uchar>(qBlue(line[x]));
                out[3 * x + 1] = static_cast<uchar>(qGreen(line[x]));
                out[3 * x + 2] = static_cast<uchar>(qRed(line[x]));
            }
            continue;
        }
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int index = line[x];
            switch (bitCount) {
                case 8:
                    out[x] = static_cast<uchar>(index);
                    break;
                case 4:
                    // The left pel of a pair takes the high half: indices 3 and 10 give 0x3A.
                    out[x / 2] |= static_cast<uchar>((x % 2 == 0) ? index << 4 : index);
                    break;
                case 1:
                    // The leftmost pel is the highest bit: x = 10 sets 0x20 in byte 1.
                    if (index != 0) out[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
                    break;
            }
        }
    }
    return rows;
}

// A row 7 7 7 1 2 becomes 03 07, 01 01, 01 02 and then the end mark.
QByteArray BmpWriter::encodeRle8(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    QByteArray out;
    for (int row = 0; row < height; ++row) {
        const uchar* line = image.constScanLine(height - 1 - row);
        int x = 0;
        while (x < width) {
            // A run's length has to fit one byte, so 300 equal pels become runs of 255 and 45.
            int run = 1;
            while (x + run < width && run < 255 && line[x + run] == line[x]) ++run;
            if (run >= 3 || width - x < 3) {
                // An encoded run; also the tail of a row too short for absolute mode.
                out.append(static_cast<char>(run));
                out.append(static_cast<char>(line[x]));
                x += run;
                continue;
            }
            // Absolute mode: literal pels up to the next run of three equal ones.
            int count = 0;
            while (x + count < width && count < 255) {
                const int at = x + count;
                // Cannot hold at the first pel, since a run of three was handled above; count is
                // therefore at least 1 and the outer loop moves on.
                if (at + 2 < width && line[at] == line[at + 1] && line[at] == line[at + 2]) break;
                ++count;
            }
            // After a zero byte, the values 0, 1 and 2 are commands, not lengths, so one or two
            // literals go out as runs of one.
            if (count < 3) {
                for (int i = 0; i < count; ++i) {
                    out.append('\x01');
                    out.append(static_cast<char>(line[x + i]));
                }
            } else {
                // Literals 1 2 3 become 00 03 01 02 03 00, the last byte being the filler.
                out.append('\0');
                out.append(static_cast<char>(count));
                out.append(reinterpret_cast<const char*>(line + x), count);
                if (count % 2 != 0) out.append('\0');  // literal runs end on a 16-bit boundary
            }
            x += count;
        }
        out.append('\0');
        out.append(row == height - 1 ? '\x01' : '\0');  // end of bitmap, or end of line
    }
    return out;
}

QByteArray BmpWriter::encode(const QImage& image, const Format& format) {
    const int bitCount = format.bitCount;
    if (image.isNull()) return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return {};
    const bool rle = format.compression == Compression::Rle8;
    if (rle && bitCount != 8) return {};
    if (bitCount != 24 && !tableFits(image, bitCount)) return {};

    // packRows reads 24-bit sources as QRgb, hence the conversion; indexed images must keep their
    // indices.
    const QImage source = bitCount == 24 ? image.convertToFormat(QImage::Format_RGB32) : image;
    const QByteArray pels = rle ? encodeRle8(source) : packRows(source, bitCount);
    const quint32 infoSize = format.header == Header::Os2 ? 64 : 40;
    // The palette is written at full size, whatever the image's own table holds.
    const quint32 paletteEntries = bitCount == 24 ? 0 : (1u << bitCount);
    // A 4-bit Windows file has its pels at 14 + 40 + 64 = 118, an 8-bit OS/2 one at 14 + 64 + 1024
    // = 1102.
    const quint32 offset = fileHeaderSize + infoSize + 4 * paletteEntries;

    QByteArray out;
    out.reserve(static_cast<int>(offset) + pels.size());
    out.append("BM", 2);
    putU32(out, offset + pels.size());
    putU16(out, 0);  // reserved; hot spot x in the OS/2 layout
    putU16(out, 0);  // reserved; hot spot y in the OS/2 layout
    putU32(out, offset);

    putU32(out, infoSize);
    putU32(out, static_cast<quint32>(source.width()));
    // A positive height means bottom row first, as both pel writers deliver.
    putU32(out, static_cast<quint32>(source.height()));
    putU16(out, 1);
    putU16(out, static_cast<quint32>(bitCount));
    putU32(out, rle ? compressionRle8 : 0);
    putU32(out, static_cast<quint32>(pels.size()));
    putU32(out, pelsPerMetre);
    putU32(out, pelsPerMetre);
    putU32(out, paletteEntries);
    putU32(out, 0);  // every colour is important
    // These 24 bytes extend the 40 above to the 64 announced in infoSize.
    if (format.header == Header::Os2) {
        putU16(out, 0);  // units: pels per metre
        putU16(out, 0);
        putU16(out, 0);  // recording: bottom row first
        putU16(out, 0);  // no halftoning
        putU32(out, 0);
        putU32(out, 0);
        putU32(out, 0);  // colour encoding: RGB
        putU32(out, 0);
    }
    for (quint32 i = 0; i < paletteEntries; ++i) {
        const QRgb colour =
            static_cast<int>(i) < source.colorCount() ? source.color(static_cast<int>(i)) : qRgb(0, 0, 0);
        out.append(static_cast<char>(qBlue(colour)));
        out.append(static_cast<char>(qGreen(colour)));
        out.append(static_cast<char>(qRed(colour)));
        out.append('\0');
    }
    out.append(pels);
    return out;
}

bool BmpWriter::write(const QString& path, const QImage& image, const Format& format) {
    const QByteArray bytes = encode(image, format);
    if (bytes.isEmpty()) return false;
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
