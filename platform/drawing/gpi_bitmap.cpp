// SPDX-License-Identifier: MIT
// Bitmaps: creation, selection into memory presentation spaces, and pel rows in and out.
// Pels are kept as 32-bit RGB (fast to compose and to show); rows outside are 24-bit blue, green,
// red, bottom row first, padded to 4 bytes, or 1-, 4- and 8-bit indexes into the table's palette.
#include <cstddef>
#include <cstring>

#include "gpi_state.h"
#include "platform/bitmap_limits.h"
#include "platform/trace.h"

using namespace platform_gpi;

namespace {

// Callers may pass a header cut short at cbFix, so a field is read only when cbFix reaches beyond
// its offset.
constexpr ULONG offsetCclrUsed = offsetof(BITMAPINFOHEADER2, cclrUsed);
constexpr ULONG offsetCompression = offsetof(BITMAPINFOHEADER2, ulCompression);
constexpr ULONG minHeader = offsetof(BITMAPINFOHEADER2, ulCompression);  // cbFix .. cBitCount

// Bits are rounded up to whole 32-bit words: 5 pels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes with one of padding.
size_t rowBytes(LONG width, int bitCount) {
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

// The lower bound guarantees that the fields up to cBitCount are there to read; the upper one
// keeps the copy in GpiQueryBitmapInfoHeader inside its local structure.
bool headerSizeValid(ULONG cbFix) {
    return cbFix >= minHeader && cbFix <= sizeof(BITMAPINFOHEADER2);
}

// The format of rows described by an information table; false (traced) when not supported.
bool rowFormat(const BITMAPINFO2* info, bool forQuery, int* bitCount) {
    static bool tracedHeader = false, tracedSetFormat = false, tracedQueryFormat = false,
                tracedCompression = false;
    // Must come first: the later tests read fields that exist only when cbFix has been found large
    // enough.
    if (!headerSizeValid(info->cbFix)) {
        traceOnce(tracedHeader, "bitmap information table: header size not supported\n");
        return false;
    }
    // A header that ends before ulCompression is taken as uncompressed.
    if (info->cbFix > offsetCompression && info->ulCompression != 0) {
        traceOnce(tracedCompression, "bitmap information table: compressed rows are not supported\n");
        return false;
    }
    const int bits = info->cBitCount;
    // Queries give 24-bit rows only, while setting also takes indexed rows, since writeRows can
    // look those up in a palette.
    const bool supported =
        info->cPlanes == 1 && (bits == 24 || (!forQuery && (bits == 1 || bits == 4 || bits == 8)));
    if (!supported) {
        traceOnce(forQuery ? tracedQueryFormat : tracedSetFormat,
                  forQuery ? "GpiQueryBitmapBits: only 1 plane of 24 bits is supported\n"
                           : "GpiSetBitmapBits: only 1 plane of 1, 4, 8 or 24 bits is supported\n");
        return false;
    }
    *bitCount = bits;
    return true;
}

// The rows of the bitmap to touch: [first, first + count) counted from the bottom; false when none.
bool scanRange(const QImage& pels, LONG firstScan, LONG scans, LONG* count) {
    const LONG height = pels.height();
    // A firstScan equal to the height passes and yields 0 rows. Otherwise the count is cut at the
    // top: height 10, firstScan 8 and scans 5 give 2. A null image has height 0, so only firstScan
    // 0 passes there.
    if (firstScan < 0 || scans < 0 || firstScan > height) return false;
    *count = std::min<LONG>(scans, height - firstScan);
    return true;
}

// Expects a format accepted by rowFormat and a range already clipped to the picture, as it checks
// neither. The first row in bits goes to row firstScan from the bottom, and bits must hold count
// full strides.
void writeRows(QImage& pels, LONG firstScan, LONG count, const BYTE* bits, const BITMAPINFO2* info,
               int bitCount) {
    const LONG width = pels.width();
    const LONG height = pels.height();
    const size_t stride = rowBytes(width, bitCount);
    QRgb palette[256];
    if (bitCount <= 8) {
        const ULONG entries = 1u << bitCount;
        // An absent, zero or too large cclrUsed means a full table. With 4 bits there are 16
        // entries: cclrUsed 0 or 20 reads 16 colours, while 10 reads 10 and leaves the last six
        // black.
        ULONG given = info->cbFix > offsetCclrUsed ? info->cclrUsed : 0;
        if (given == 0 || given > entries) given = entries;
        // The palette follows the header as long as the caller says it is.
        const auto* table = reinterpret_cast<const RGB2*>(reinterpret_cast<const BYTE*>(info) + info->cbFix);
        // Every index the pels can hold gets a value, so a pel beyond the given colours turns
        // black instead of reading an unset entry.
        for (ULONG i = 0; i < entries; ++i) {
            palette[i] = i < given ? qRgb(table[i].bRed, table[i].bGreen, table[i].bBlue) : 0xFF000000;
        }
    }
    for (LONG row = 0; row < count; ++row) {
        const BYTE* from = bits + static_cast<size_t>(row) * stride;
        auto* to = reinterpret_cast<QRgb*>(pels.scanLine(height - 1 - (firstScan + row)));
        switch (bitCount) {
            case 24:
                for (LONG x = 0; x < width; ++x, from += 3) {
                    // The bytes come as blue, green, red. The top byte is set because Format_RGB32
                    // expects 0xFF there.
                    to[x] = 0xFF000000u | (QRgb{from[2]} << 16) | (QRgb{from[1]} << 8) | from[0];
                }
                break;
            case 8:
                for (LONG x = 0; x < width; ++x) to[x] = palette[from[x]];
                break;
            case 4:
                // The left pel of a pair is in the high half of the byte: 0x3A gives index 3 for
                // even x and 10 for odd x.
                for (LONG x = 0; x < width; ++x) to[x] = palette[(from[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 1:
                // The leftmost pel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                for (LONG x = 0; x < width; ++x) to[x] = palette[(from[x / 8] >> (7 - (x & 7))) & 1];
                break;
        }
    }
}

// Selected bitmap of a memory space, or null.
Bitmap* selectedBitmap(HPS hps) {
    // Window spaces are refused here, so the bit calls below work only on a bitmap selected into a
    // memory space.
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || space->kind != SpaceKind::Memory) return nullptr;
    return findBitmap(space->bitmap);
}

}  // namespace

HBITMAP GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 header, ULONG options, PBYTE initData,
                        PBITMAPINFO2 info) {
    // The space only has to exist; the new bitmap is not selected into it.
    if (findSpace(hps) == nullptr || header == nullptr) return GPI_ERROR;
    if (!headerSizeValid(header->cbFix)) {
        TRACE_ONCE("GpiCreateBitmap: bitmap header size not supported\n");
        return GPI_ERROR;
    }
    const ULONG width = header->cx;
    const ULONG height = header->cy;
    // Larger bitmaps are refused rather than risking an allocation the process cannot survive.
    if (!platform_limits::bitmapSizeAllowed(width, height)) {
        TRACE_ONCE("GpiCreateBitmap: bitmap too large\n");
        return GPI_ERROR;
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // With a side of 0 the image stays null, but the width and height are kept for
    // GpiQueryBitmapInfoHeader.
    if (width > 0 && height > 0) {
        bitmap.pels = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        if (bitmap.pels.isNull()) return GPI_ERROR;
        // A new QImage has undefined contents, so it is made black for callers that give no
        // initial rows.
        bitmap.pels.fill(0xFF000000u);
    }
    int bitCount = 0;
    const bool initialise = (options & CBM_INIT) != 0 && initData != nullptr && info != nullptr;
    // CBM_INIT without both pointers is an error; without CBM_INIT the two are ignored.
    if ((options & CBM_INIT) != 0 && !initialise) return GPI_ERROR;
    // The bitmap is still a local here, so a refused format leaves nothing behind in the handle
    // table.
    if (initialise && !rowFormat(info, false, &bitCount)) return GPI_ERROR;
    if (initialise) writeRows(bitmap.pels, 0, bitmap.pels.height(), initData, info, bitCount);
    return state().bitmaps.add(std::move(bitmap));
}

// Returns the bitmap selected before, which may be NULLHANDLE; passing NULLHANDLE only deselects.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || space->kind != SpaceKind::Memory) return HBM_ERROR;
    Bitmap* next = nullptr;
    if (hbm != NULLHANDLE) {
        next = findBitmap(hbm);
        // A bitmap is selected in at most one space at a time. Selecting it again into the same
        // space is allowed.
        if (next == nullptr || (next->selectedIn != NULLHANDLE && next->selectedIn != hps)) return HBM_ERROR;
    }
    const HBITMAP previous = space->bitmap;
    // The old bitmap is released before the new one is marked. When both are the same, the reverse
    // order would leave a selected bitmap marked as free, and GpiDeleteBitmap would then erase it.
    if (Bitmap* old = findBitmap(previous)) old->selectedIn = NULLHANDLE;
    space->bitmap = hbm;
    if (next != nullptr) next->selectedIn = hps;
    return previous;
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    Bitmap* bitmap = findBitmap(hbm);
    // A selected bitmap is not deleted, as its space would be left with a handle to nothing.
    if (bitmap == nullptr || bitmap->selectedIn != NULLHANDLE) return FALSE;
    state().bitmaps.erase(hbm);
    return TRUE;
}

// Returns the number of rows written, which is less than scans when the range runs past the top.
LONG GpiSetBitmapBits(HPS hps, LONG firstScan, LONG scans, PBYTE bits, PBITMAPINFO2 info) {
    Bitmap* bitmap = selectedBitmap(hps);
    if (bitmap == nullptr || bits == nullptr || info == nullptr) return GPI_ALTERROR;
    int bitCount = 0;
    LONG count = 0;
    if (!rowFormat(info, false, &bitCount) || !scanRange(bitmap->pels, firstScan, scans, &count))
        return GPI_ALTERROR;
    writeRows(bitmap->pels, firstScan, count, bits, info, bitCount);
    return count;
}

LONG GpiQueryBitmapBits(HPS hps, LONG firstScan, LONG scans, PBYTE bits, PBITMAPINFO2 info) {
    Bitmap* bitmap = selectedBitmap(hps);
    if (bitmap == nullptr || bits == nullptr || info == nullptr) return GPI_ALTERROR;
    int bitCount = 0;
    LONG count = 0;
    if (!rowFormat(info, true, &bitCount) || !scanRange(bitmap->pels, firstScan, scans, &count))
        return GPI_ALTERROR;
    const QImage& pels = bitmap->pels;
    const LONG width = pels.width();
    const size_t stride = rowBytes(width, 24);
    for (LONG row = 0; row < count; ++row) {
        BYTE* to = bits + static_cast<size_t>(row) * stride;
        const auto* from =
            reinterpret_cast<const QRgb*>(pels.constScanLine(pels.height() - 1 - (firstScan + row)));
        for (LONG x = 0; x < width; ++x, to += 3) {
            to[0] = static_cast<BYTE>(from[x]);
            to[1] = static_cast<BYTE>(from[x] >> 8);
            to[2] = static_cast<BYTE>(from[x] >> 16);
        }
        // By now the pointer has moved past the last pel, so this clears just the padding: 1 byte
        // for a width of 5, none for a width of 4.
        std::memset(to, 0, stride - static_cast<size_t>(width) * 3);
    }
    return count;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 header) {
    Bitmap* bitmap = findBitmap(hbm);
    if (bitmap == nullptr || header == nullptr || !headerSizeValid(header->cbFix)) return FALSE;
    // The answer is built in a full structure and only cbFix bytes of it are copied, so a caller's
    // shorter header is not overrun. Fields not set here come back as 0.
    BITMAPINFOHEADER2 full{};
    full.cbFix = header->cbFix;
    full.cx = bitmap->width;
    full.cy = bitmap->height;
    full.cPlanes = 1;
    full.cBitCount = 24;
    std::memcpy(header, &full, header->cbFix);
    return TRUE;
}
