// SPDX-License-Identifier: MIT
// Reads and writes the whole picture selected in a presentation space as 24-bit rows (bottom first,
// padded to 4 bytes), for comparing pels as bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpi.h"

namespace picture_test {

using Bytes = std::vector<uint8_t>;

inline size_t rowBytes(size_t width) {
    return (width * 3 + 3) / 4 * 4;
}

struct Picture {
    ULONG width = 0;
    ULONG height = 0;
    Bytes rows;

    Picture() = default;
    Picture(ULONG w, ULONG h, uint8_t fill = 0) : width(w), height(h), rows(rowBytes(w) * h, fill) {}
    // The three bytes (blue, green, red) of the pel at column x of row y (0: bottom row).
    uint8_t* at(ULONG x, ULONG y) { return rows.data() + y * rowBytes(width) + 3 * x; }
    const uint8_t* at(ULONG x, ULONG y) const { return rows.data() + y * rowBytes(width) + 3 * x; }
    Bytes pel(ULONG x, ULONG y) const { return Bytes(at(x, y), at(x, y) + 3); }
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && rows == other.rows;
    }
};

// The bitmap selected in ps (0 when none); it stays selected.
inline HBITMAP selectedBitmap(HPS ps) {
    const HBITMAP bitmap = GpiSetBitmap(ps, NULLHANDLE);
    GpiSetBitmap(ps, bitmap);
    return bitmap;
}

inline BITMAPINFOHEADER2 headerOf(HBITMAP bitmap) {
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof(header);
    GpiQueryBitmapInfoHeader(bitmap, &header);
    return header;
}

inline BITMAPINFO2 table24(ULONG width, ULONG height) {
    BITMAPINFO2 table{};
    table.cbFix = sizeof(BITMAPINFOHEADER2);
    table.cx = width;
    table.cy = height;
    table.cPlanes = 1;
    table.cBitCount = 24;
    return table;
}

inline Picture readPicture(HPS ps) {
    const BITMAPINFOHEADER2 header = headerOf(selectedBitmap(ps));
    Picture picture(header.cx, header.cy);
    BITMAPINFO2 table = table24(header.cx, header.cy);
    GpiQueryBitmapBits(ps, 0, static_cast<LONG>(header.cy), picture.rows.data(), &table);
    return picture;
}

inline void writePicture(HPS ps, Picture picture) {
    BITMAPINFO2 table = table24(picture.width, picture.height);
    GpiSetBitmapBits(ps, 0, static_cast<LONG>(picture.height), picture.rows.data(), &table);
}

// A picture of distinct, varied pels.
inline Picture patterned(ULONG width, ULONG height) {
    Picture picture(width, height);
    for (ULONG y = 0; y < height; ++y) {
        for (ULONG x = 0; x < width; ++x) {
            uint8_t* p = picture.at(x, y);
            p[0] = static_cast<uint8_t>(x * 7 + y), p[1] = static_cast<uint8_t>(y * 13 + 5),
            p[2] = static_cast<uint8_t>(x * y + 99);
        }
    }
    return picture;
}

}  // namespace picture_test
