// SPDX-License-Identifier: MIT
#include "graphics/effects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Bytes of a row of width pels at bits per pel, padded to 4; false when the picture's rows do not
// fit a size_t.
bool rowsSize(uint64_t width, uint64_t height, uint64_t bits, size_t* row, size_t* total) {
    // Bounds width so that width * bits + 7 cannot wrap in 64 bits; a depth of 0 divides by 1
    // instead.
    if (width > (std::numeric_limits<uint64_t>::max() - 7) / (bits == 0 ? 1 : bits)) return false;
    const uint64_t bytes = ((width * bits + 7) / 8 + 3) & ~uint64_t{3};
    if (height != 0 && bytes > std::numeric_limits<size_t>::max() / height) return false;
    *row = static_cast<size_t>(bytes);
    *total = static_cast<size_t>(bytes * height);
    return true;
}

// The three bytes (blue, green, red) of a 0xBBGGRR colour, in pel order.
struct Channels {
    int value[3];
    // 0xef7faf gives 0xef, 0x7f and 0xaf in this order, the order of the bytes in a pel row.
    explicit Channels(LONG colour)
        : value{static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>(colour & 0xFF)} {}
};

// The gradient's colour at each of n steps, 3 bytes per step, in a block to release with free;
// null when it cannot be had.
BYTE* gradientSteps(LONG colourA, LONG colourB, int64_t n) {
    // An empty gradient also gives null, so callers test their sizes first.
    if (n <= 0 || static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / 3) return nullptr;
    auto* steps = static_cast<BYTE*>(std::malloc(static_cast<size_t>(n) * 3));
    if (steps == nullptr) return nullptr;
    const Channels a(colourA), b(colourB);
    for (int64_t d = 0; d < n; ++d) {
        for (int c = 0; c < 3; ++c) {
            // Dividing by n and not n - 1 stops one step short of colourB: from 0 to 255 in 4
            // steps gives 0, 63, 127 and 191. Multiplying before dividing keeps the fraction, and
            // 64 bits keep the product from overflowing.
            steps[d * 3 + c] = static_cast<BYTE>(a.value[c] + (int64_t{b.value[c]} - a.value[c]) * d / n);
        }
    }
    return steps;
}

}  // namespace

void initTrueColourHeaders(BITMAPINFOHEADER2* header, BITMAPINFOHEADER2* tableHead, LONG width, LONG height) {
    BITMAPINFOHEADER2 values{};
    values.cbFix = sizeof(BITMAPINFOHEADER2);
    values.cx = static_cast<ULONG>(width);
    values.cy = static_cast<ULONG>(height);
    values.cPlanes = 1;
    values.cBitCount = 24;
    values.cbImage = static_cast<ULONG>(width) * static_cast<ULONG>(height);
    // Either pointer may be null when only one header is wanted.
    if (header != nullptr) *header = values;
    if (tableHead != nullptr) *tableHead = values;
}

void tintWithGradient(HPS ps, LONG colourA, LONG colourB, LONG flags, LONG strength) {
    // Capping at 256 keeps the other weight, 256 - s, from going negative.
    const int s = strength > 256 ? 256 : static_cast<int>(strength);
    const int keep = 256 - s;
    // GpiSetBitmap returns the bitmap it replaces, so deselecting and selecting again is how the
    // handle is learnt. The second call must follow at once, as the early returns below would
    // otherwise leave the picture deselected.
    const HBITMAP selected = GpiSetBitmap(ps, NULLHANDLE);
    GpiSetBitmap(ps, selected);

    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof(BITMAPINFOHEADER2);
    if (selected == NULLHANDLE || !GpiQueryBitmapInfoHeader(selected, &header)) return;
    // The pel loop reads three bytes per pel.
    if (header.cPlanes != 1 || header.cBitCount != 24) return;
    BITMAPINFO2 table{};
    // The table starts with the bitmap's own header, so that the bits are read and later written
    // in its format.
    std::memcpy(&table, &header, sizeof(header));
    const uint64_t width = header.cx;
    const uint64_t height = header.cy;
    size_t row = 0;
    size_t total = 0;
    if (width == 0 || height == 0 || !rowsSize(width, height, 24, &row, &total)) return;
    auto* pels = static_cast<BYTE*>(std::calloc(total, 1));
    if (pels == nullptr) return;
    GpiQueryBitmapBits(ps, 0, static_cast<LONG>(height), pels, &table);

    const bool horizontal = (flags & 1) != 0;
    // There is one step per column or per row, so the loop can index by x or y directly.
    BYTE* steps = gradientSteps(colourA, colourB, static_cast<int64_t>(horizontal ? width : height));
    if (steps == nullptr) {
        std::free(pels);
        return;
    }
    for (size_t y = 0; y < height; ++y) {
        BYTE* p = pels + y * row;
        for (size_t x = 0; x < width; ++x, p += 3) {
            const BYTE* g = steps + (horizontal ? x : y) * 3;
            // With strength 63, keep is 193: a byte of 255 blended with a gradient byte of 0
            // becomes 255 * 193 / 256 = 192. The weights add up to 256, so the result stays within
            // a byte.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((p[c] * keep + s * g[c]) / 256);
        }
    }
    GpiSetBitmapBits(ps, 0, static_cast<LONG>(height), pels, &table);
    std::free(steps);
    std::free(pels);
}

void fillGradient(HPS ps, LONG x0, LONG y0, LONG x1, LONG y1, LONG colourA, LONG colourB, LONG flags) {
    // Taking the difference in 64 bits avoids overflow for distant corners. They may come in any
    // order, and only the size counts, not the position.
    const int64_t w = x1 < x0 ? int64_t{x0} - x1 : int64_t{x1} - x0;
    const int64_t h = y1 < y0 ? int64_t{y0} - y1 : int64_t{y1} - y0;
    size_t row = 0;
    size_t total = 0;
    if (!rowsSize(static_cast<uint64_t>(w), static_cast<uint64_t>(h), 24, &row, &total)) return;
    auto* pels = static_cast<BYTE*>(std::calloc(total > 0 ? total : 1, 1));
    if (pels == nullptr) return;
    // The table carries the header of GpiSetBitmapBits.
    BITMAPINFOHEADER2 header{};
    BITMAPINFO2 table{};
    BITMAPINFOHEADER2 tableHead{};
    initTrueColourHeaders(&header, &tableHead, static_cast<LONG>(w), static_cast<LONG>(h));
    std::memcpy(&table, &tableHead, sizeof(tableHead));

    const bool horizontal = (flags & 1) != 0;
    // gradientSteps gives null for a zero size, which would look like a lack of memory here.
    if (w > 0 && h > 0) {
        BYTE* steps = gradientSteps(colourA, colourB, horizontal ? w : h);
        if (steps == nullptr) {
            std::free(pels);
            return;
        }
        for (int64_t j = 0; j < h; ++j) {
            BYTE* p = pels + static_cast<size_t>(j) * row;
            for (int64_t i = 0; i < w; ++i, p += 3) {
                const BYTE* g = steps + (horizontal ? i : j) * 3;
                p[0] = g[0], p[1] = g[1], p[2] = g[2];
            }
        }
        std::free(steps);
    }
    // The new bitmap is made before the old one is deselected, so a failure leaves ps as it was.
    const HBITMAP fresh = GpiCreateBitmap(ps, &header, 0, nullptr, nullptr);
    if (fresh == NULLHANDLE || fresh == HBM_ERROR) {
        std::free(pels);
        return;
    }
    // Nothing refers to the bitmap selected before (its Surface keeps only a stale mark), so it goes.
    GpiDeleteBitmap(GpiSetBitmap(ps, fresh));
    // The bits go to the bitmap selected in ps, so this must follow the selection.
    GpiSetBitmapBits(ps, 0, static_cast<LONG>(h), pels, &table);
    std::free(pels);
}
