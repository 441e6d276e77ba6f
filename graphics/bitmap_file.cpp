// SPDX-License-Identifier: MIT
#include "graphics/bitmap_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/mmio.h"

namespace {

// Turns a picture file of 1, 4, 8 or 24 bits per pel into 24-bit rows with a matching header and
// table. readBitmapFile asks the multimedia I/O services for translated data, reads header and
// rows into allocated blocks, then picks a converter by depth. The converters share convertTo24,
// which builds a complete new set before freeing the old one, so a failure leaves the old blocks
// valid and readBitmapFile can free them exactly once.
constexpr LONG imageHeaderLength = sizeof(MMIMAGEHEADER);

size_t rowBytes(ULONG width, ULONG bits) {
    // Rounds the bits up to whole bytes, then the bytes up to a multiple of 4: 5 pels at 4 bits
    // are 20 bits, 3 bytes, so 4 with padding.
    const size_t bytes = (static_cast<size_t>(bits) * width + 7) / 8;
    return (bytes + 3) & ~size_t{3};
}

// width x height pels at bits per pel in whole rows, or false when that does not fit a size_t.
bool pelBytes(ULONG width, ULONG height, ULONG bits, size_t* size) {
    const size_t row = rowBytes(width, bits);
    // Dividing avoids the overflow that multiplying first would hide; the height test comes first
    // because height is the divisor.
    if (height != 0 && row > std::numeric_limits<size_t>::max() / height) return false;
    *size = row * height;
    return true;
}

BITMAPINFOHEADER2 trueColourHeader(ULONG width, ULONG height) {
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof(BITMAPINFOHEADER2);
    header.cx = width;
    header.cy = height;
    header.cPlanes = 1;
    header.cBitCount = 24;
    return header;
}

// The converters' shared frame; colourOf(row, x) gives the palette entry (or colour) of pel x.
template <typename ColourOf>
int convertTo24(USHORT depth, void** bits, BITMAPINFOHEADER2* header, BITMAPINFO2** table,
                ColourOf colourOf) {
    if (header == nullptr || bits == nullptr || table == nullptr || *bits == nullptr || *table == nullptr)
        return 0;
    // The depth must match the converter, because colourOf reads the rows by that layout.
    if (header->cPlanes != 1 || header->cBitCount != depth) return 0;
    const ULONG width = header->cx;
    const ULONG height = header->cy;
    size_t size = 0;
    if (!pelBytes(width, height, 24, &size)) return 0;

    auto* newTable = static_cast<BITMAPINFO2*>(std::calloc(1, sizeof(BITMAPINFO2)));
    if (newTable == nullptr) return 0;
    const BITMAPINFOHEADER2 newHeader = trueColourHeader(width, height);
    std::memcpy(newTable, &newHeader, sizeof(newHeader));
    // calloc of 0 bytes may return null, which would look like a failure for an empty picture. The
    // zeroing also clears the row padding, which the loop does not write.
    auto* newRows = static_cast<BYTE*>(std::calloc(size > 0 ? size : 1, 1));
    if (newRows == nullptr) {
        std::free(newTable);
        return 0;
    }

    const size_t target = rowBytes(width, 24);
    const size_t source = rowBytes(width, depth);
    const BYTE* rows = static_cast<const BYTE*>(*bits);
    const RGB2* palette = (*table)->argbColor;
    for (size_t y = 0; y < height; ++y) {
        const BYTE* in = rows + y * source;
        BYTE* out = newRows + y * target;
        for (size_t x = 0; x < width; ++x, out += 3) {
            const RGB2 colour = colourOf(in, x, palette);
            out[0] = colour.bBlue;
            out[1] = colour.bGreen;
            out[2] = colour.bRed;
        }
    }

    // palette and rows point into these blocks, so they can go only after the loop.
    std::free(*bits);
    std::free(*table);
    *bits = newRows;
    *table = newTable;
    *header = newHeader;
    return 1;
}

}  // namespace

int convert8To24(PictureInfo&, void** bits, BITMAPINFOHEADER2* header, BITMAPINFO2** table) {
    // A byte can index up to 255; readBitmapFile allocates 256 entries for this depth.
    return convertTo24(8, bits, header, table,
                       [](const BYTE* row, size_t x, const RGB2* palette) { return palette[row[x]]; });
}

int convert4To24(PictureInfo&, void** bits, BITMAPINFOHEADER2* header, BITMAPINFO2** table) {
    return convertTo24(4, bits, header, table, [](const BYTE* row, size_t x, const RGB2* palette) {
        const BYTE pair = row[x / 2];
        // The high four bits are the left pel: 0x3A gives entry 3 for even x and 10 for odd x.
        return palette[x % 2 == 0 ? pair >> 4 : pair & 0x0F];
    });
}

int convert1To24(PictureInfo&, void** bits, BITMAPINFOHEADER2* header, BITMAPINFO2** table) {
    // Kept: a set bit is black and a clear one white whatever the file's palette says, as the old
    // game's loader drew them.
    return convertTo24(1, bits, header, table, [](const BYTE* row, size_t x, const RGB2*) {
        // The top bit is the leftmost pel: x = 10 reads byte 1 shifted right by 5.
        const bool set = (row[x / 8] >> (7 - x % 8)) & 1;
        return set ? RGB2{0, 0, 0, 0} : RGB2{255, 255, 255, 0};
    });
}

int readBitmapFile(PictureInfo& info, const char* fileName, void** bits, BITMAPINFOHEADER2* header,
                   BITMAPINFO2** table) {
    if (bits == nullptr || header == nullptr || table == nullptr) return 0;
    MMFORMATINFO format{};
    FOURCC storage = 0;
    if (mmioIdentifyFile(fileName, nullptr, &format, &storage, 0, 0) == MMIO_ERROR) return 0;
    // FOURCC_DOS means that only the plain file handler claimed the file, so there is no image
    // header to translate.
    if (format.fccIOProc == FOURCC_DOS || format.ulMediaType != MMIO_MEDIATYPE_IMAGE ||
        (format.ulFlags & MMIO_CANREADTRANSLATED) == 0) {
        return 0;
    }

    MMIOINFO open{};
    open.ulTranslate = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    open.fccIOProc = format.fccIOProc;
    const HMMIO file = mmioOpen(fileName, &open, MMIO_READ);
    if (file == NULLHANDLE) return 0;

    LONG length = 0;
    mmioQueryHeaderLength(file, &length, 0, 0);
    // Another length would mean a header layout other than the struct that mmioGetHeader fills
    // next.
    if (length != imageHeaderLength) {
        mmioClose(file, 0);
        return 0;
    }
    MMIMAGEHEADER image;
    LONG headerRead = 0;
    if (mmioGetHeader(file, &image, imageHeaderLength, &headerRead, 0, 0) != 0) {
        mmioClose(file, 0);
        return 0;
    }
    *header = image.mmbmpInfoHeader;

    // Only depths up to 8 bits have a palette; the header holds no more than 256 entries.
    const ULONG depth = static_cast<ULONG>(header->cPlanes) * header->cBitCount;
    // Depth 4 gives 16 entries and 8 gives 256; deeper pictures get one, the single entry
    // BITMAPINFO2 declares.
    const size_t entries = depth > 0 && depth <= 8 ? size_t{1} << depth : 1;
    auto* newTable =
        static_cast<BITMAPINFO2*>(std::malloc(sizeof(BITMAPINFOHEADER2) + sizeof(RGB2) * entries));
    if (newTable == nullptr) {
        mmioClose(file, 0);
        return 0;
    }
    std::memcpy(newTable, header, sizeof(BITMAPINFOHEADER2));
    std::memcpy(newTable->argbColor, image.bmiColors, sizeof(RGB2) * entries);

    info.width = header->cx;
    info.height = header->cy;
    info.planes = header->cPlanes;
    info.bitCount = header->cBitCount;

    size_t size = 0;
    BYTE* rows = nullptr;
    // One read takes the whole picture, so its size must fit the read's count.
    if (pelBytes(header->cx, header->cy, depth, &size) && size > 0 &&
        size <= static_cast<size_t>(std::numeric_limits<LONG>::max())) {
        rows = static_cast<BYTE*>(std::calloc(size, 1));
    }
    if (rows == nullptr) {
        std::free(newTable);
        mmioClose(file, 0);
        return 0;
    }
    const LONG count = mmioRead(file, reinterpret_cast<char*>(rows), static_cast<LONG>(size));
    mmioClose(file, 0);

    *bits = rows;
    *table = newTable;
    // A failed converter changes neither pointer, so this frees the blocks made above; nulling
    // them keeps the caller from freeing them again.
    auto fail = [&] {
        std::free(*bits);
        std::free(*table);
        *bits = nullptr;
        *table = nullptr;
        return 0;
    };
    // A short read is accepted, as calloc left the remaining rows zero; only an empty read or an
    // error fails.
    if (count <= 0) return fail();
    if (info.planes != 1) return fail();
    int converted = 0;
    switch (info.bitCount) {
        case 1:
            converted = convert1To24(info, bits, header, table);
            break;
        case 4:
            converted = convert4To24(info, bits, header, table);
            break;
        case 8:
            converted = convert8To24(info, bits, header, table);
            break;
        case 24:
            converted = 1;
            break;
        default:
            break;
    }
    if (converted != 1) return fail();
    // The converters update only *header, so info is brought in line here for Surface, which
    // stores it.
    info.planes = 1;
    info.bitCount = 24;
    return 1;
}
