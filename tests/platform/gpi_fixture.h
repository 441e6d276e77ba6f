// SPDX-License-Identifier: MIT
// A memory presentation space with one selected bitmap, and its pels as 24-bit rows, for the
// drawing service tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/gpi.h"

namespace gpi_test {

// Keeps a device context, a presentation space and a selected 24-bit bitmap alive for the life of
// one object, and moves pels in and out of it as Rows. A test fills a Rows, write sends it to the
// bitmap, drawing calls work through ps(), and read returns the result as a new Rows. InfoTable
// describes the same 24-bit layout to both transfers, so the row size from rowBytes has to agree
// with it.
constexpr HAB anyAnchor = 1;

// Rounds up to whole 32-bit words: 33 pels of 24 bits are 792 bits, (792 + 31) / 32 is 25 words,
// or 100 bytes.
inline size_t rowBytes(LONG width, int bits) {
    return ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
}

inline BITMAPINFOHEADER2 header24(LONG width, LONG height) {
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof(BITMAPINFOHEADER2);
    header.cx = static_cast<ULONG>(width);
    header.cy = static_cast<ULONG>(height);
    header.cPlanes = 1;
    header.cBitCount = 24;
    return header;
}

// An information table of the given depth with room for a 256-entry palette.
struct InfoTable {
    BITMAPINFO2 info{};
    // Has to follow info directly, as the palette runs on from argbColor[0] into it.
    RGB2 morePalette[255]{};

    InfoTable(LONG width, LONG height, int bits) {
        info.cbFix = sizeof(BITMAPINFOHEADER2);
        info.cx = static_cast<ULONG>(width);
        info.cy = static_cast<ULONG>(height);
        info.cPlanes = 1;
        info.cBitCount = static_cast<USHORT>(bits);
    }
    // Takes 0 to 255; 255 lands on the last element, morePalette[254].
    RGB2& colour(int i) { return i == 0 ? info.argbColor[0] : morePalette[i - 1]; }
};

// A 24-bit picture in memory: rows bottom first, padded to 4 bytes.
struct Rows {
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> bytes;

    Rows(LONG w, LONG h) : width(w), height(h), bytes(rowBytes(w, 24) * h, 0) {}
    // There is no range check, so x and y must lie inside the picture. In a picture 33 wide, pel
    // (2, 1) starts at byte 100 + 6 = 106.
    BYTE* pel(LONG x, LONG y) { return &bytes[rowBytes(width, 24) * y + 3 * x]; }
    const BYTE* pel(LONG x, LONG y) const { return &bytes[rowBytes(width, 24) * y + 3 * x]; }
    void set(LONG x, LONG y, BYTE b, BYTE g, BYTE r) {
        BYTE* p = pel(x, y);
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    // The first stored byte goes highest: bytes 1, 2, 3 give 0x010203.
    uint32_t bgr(LONG x, LONG y) const {
        const BYTE* p = pel(x, y);
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    void fill(BYTE b, BYTE g, BYTE r) {
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) set(x, y, b, g, r);
    }
    void randomise(uint32_t seed) {
        // Seeded by the caller, so a failing picture comes back the same on the next run.
        std::mt19937 random(seed);
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                set(x, y, static_cast<BYTE>(random()), static_cast<BYTE>(random()),
                    static_cast<BYTE>(random()));
    }
};

// DC, PS and a selected 24-bit bitmap of the given size; released in the old order.
class MemorySpace {
public:
    // Each step needs the handle from the one before: the space is tied to the DC, and the bitmap
    // is made for and selected into the space.
    MemorySpace(LONG width, LONG height) : width_(width), height_(height) {
        dc_ = DevOpenDC(anyAnchor, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{width, height};
        ps_ = GpiCreatePS(anyAnchor, dc_, &size, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 header = header24(width, height);
        bitmap_ = GpiCreateBitmap(ps_, &header, 0, nullptr, nullptr);
        GpiSetBitmap(ps_, bitmap_);
    }
    ~MemorySpace() {
        // GpiSetBitmap returns the bitmap that was selected, so it is taken out of the space
        // before it is deleted.
        GpiDeleteBitmap(GpiSetBitmap(ps_, NULLHANDLE));
        GpiDestroyPS(ps_);
        DevCloseDC(dc_);
    }
    // A copy would release the same handles a second time.
    MemorySpace(const MemorySpace&) = delete;
    MemorySpace& operator=(const MemorySpace&) = delete;

    HDC dc() const { return dc_; }
    HPS ps() const { return ps_; }
    HBITMAP bitmap() const { return bitmap_; }
    LONG width() const { return width_; }
    LONG height() const { return height_; }

    void write(Rows& rows) {
        InfoTable table(width_, height_, 24);
        ASSERT_EQ(GpiSetBitmapBits(ps_, 0, height_, rows.bytes.data(), &table.info), height_);
    }
    Rows read() const {
        Rows rows(width_, height_);
        InfoTable table(width_, height_, 24);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_EQ(GpiQueryBitmapBits(ps_, 0, height_, rows.bytes.data(), &table.info), height_);
        return rows;
    }
    void fill(BYTE b, BYTE g, BYTE r) {
        Rows rows(width_, height_);
        rows.fill(b, g, r);
        write(rows);
    }

private:
    LONG width_, height_;
    HDC dc_ = NULLHANDLE;
    HPS ps_ = NULLHANDLE;
    HBITMAP bitmap_ = NULLHANDLE;
};

}  // namespace gpi_test
