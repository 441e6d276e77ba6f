// SPDX-License-Identifier: MIT
// Writes pictures as bitmap files: bottom row first, rows padded to 4 bytes, in 1, 4, 8 or
// 24 bits per pel, with the 40-byte Windows info header or the 64-byte OS/2 2.x one.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class BmpWriter {
public:
    enum class Header { Windows, Os2 };
    enum class Compression { None, Rle8 };

    struct Format {
        int bitCount = 24;
        Header header = Header::Windows;
        Compression compression = Compression::None;
    };

    // The file's bytes. 24 bits take any image; 1, 4 and 8 bits take an indexed image whose
    // colour table fits the depth, and 1 bit needs the table white, black (a set bit is black).
    // RLE8 needs 8 bits. Empty when the image and the format do not fit together.
    static QByteArray encode(const QImage& image, const Format& format);

    // Writes encode()'s bytes to path; false when there are none or the file cannot be written.
    static bool write(const QString& path, const QImage& image, const Format& format);

    // Bytes of one uncompressed row: bits per pel times width, rounded up to a multiple of 4.
    static int rowBytes(int width, int bitCount);

private:
    static QByteArray packRows(const QImage& image, int bitCount);
    static QByteArray encodeRle8(const QImage& image);
};
