// SPDX-License-Identifier: MIT
#include "bmp_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/trace.h"

namespace platform_bmp {

namespace {

using platform_mmio::TranslatedImage;

// Decodes a bitmap file held in memory into an image of 1, 4, 8 or 24 bits with the bottom row
// first. decodeBitmapFile() has readLayout() check the headers and fill a Layout, allocates the
// rows, sets up the image header and palette, and lets decodeRle() or translateRows() write the
// pels. These later steps rely on the limits readLayout() enforced and do not repeat them. Pel
// data that ends early is accepted, and image.delivered then tells how many bytes of rows were
// reached.
constexpr size_t fileHeaderSize = 14;
constexpr uint32_t os2v1HeaderSize = 12;

enum Compression : uint32_t {
    CompressNone = 0,
    CompressRle8 = 1,
    CompressRle4 = 2,
    CompressBitFields = 3,
    CompressAlphaBitFields = 6
};

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
    // Each byte is widened before the shift, since a byte of 0x80 or more moved up by 24 would not
    // fit a signed int. The bytes 28 00 00 00 give 40.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool windowsHeaderSize(uint32_t size) {
    // These sizes decide two things later: whether the height is signed and whether bit fields are
    // allowed.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}
bool knownHeaderSize(uint32_t size) {
    // The range from 16 to 64 takes in OS/2 2.x headers, which may be cut off after any field, and
    // the Windows sizes 40, 52 and 56.
    return size == os2v1HeaderSize || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

// How to pull one channel out of a 16- or 32-bit pel: any mask works, contiguous or not.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        // Without this return the loop below would look for a set bit forever.
        if (mask == 0) return;
        while (((mask >> shift) & 1) == 0) ++shift;
        max = mask >> shift;
    }
    uint8_t operator()(uint32_t pel) const {
        // A channel with no mask reads as 0, and the division below never meets a zero.
        if (max == 0) return 0;
        const uint64_t v = (pel & mask) >> shift;
        // Scales to 0..255 with rounding. For mask 0x7C00 the shift is 10 and max is 31, so a
        // value of 16 gives (4080 + 15) / 31 = 132 and 31 gives 255. The product needs 64 bits
        // because a mask may span all 32.
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

struct Layout {
    int64_t width = 0;
    // Wide enough to negate the lowest 32-bit height, -2147483648, without overflow.
    int64_t height = 0;
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t compression = CompressNone;
    uint32_t colours = 0;  // palette entries the file declares (pictures of 8 bits or fewer)
    size_t entrySize = 4;
    size_t paletteAt = 0;
    uint32_t masks[3] = {0, 0, 0};
    size_t pelsAt = 0;
};

// Reads and checks the headers; the reason for a refusal, or null.
const char* readLayout(const uint8_t* data, size_t size, Layout& layout) {
    // Comes first because it ensures the 18 bytes needed to read the header size, and admits only
    // sizes up to 124, so the sum below cannot overflow.
    if (!looksLikeBitmapFile(data, size)) return "not a bitmap file";
    const uint32_t headerSize = u32(data + fileHeaderSize);
    if (fileHeaderSize + headerSize > size) return "information header cut short";
    const uint8_t* h = data + fileHeaderSize;
    uint16_t planes = 0;
    const bool os2v1 = headerSize == os2v1HeaderSize;
    const bool windows = windowsHeaderSize(headerSize);
    if (os2v1) {
        layout.width = u16(h + 4);
        layout.height = u16(h + 6);
        planes = u16(h + 8);
        layout.bits = u16(h + 10);
        layout.entrySize = 3;
    } else {
        layout.width = static_cast<int32_t>(u32(h + 4));
        // OS/2 2.x heights are unsigned; only Windows bitmaps may be stored top row first.
        layout.height =
            windows ? static_cast<int64_t>(static_cast<int32_t>(u32(h + 8))) : int64_t{u32(h + 8)};
        planes = u16(h + 12);
        layout.bits = u16(h + 14);
        // A short header ends before these fields; the defaults then stand: no compression and,
        // for the palette, a count of 0.
        if (headerSize >= 20) layout.compression = u32(h + 16);
        if (headerSize >= 36) layout.colours = u32(h + 32);
    }
    if (layout.height < 0) {
        layout.topDown = true;
        layout.height = -layout.height;
    }
    if (layout.width <= 0 || layout.height == 0) return "zero or negative size";
    // Checked before any row size is computed or memory asked for, as both grow with these
    // numbers.
    if (!platform_mmio::sizeAllowed(layout.width, layout.height)) return "picture too large";
    if (planes != 1) return "plane count other than 1";

    const uint16_t bits = layout.bits;
    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    // 1, 4, 8 and 24 bits go with any header; 16 and 32 bits need one newer than the 12-byte kind.
    if (!paletted && bits != 24 && (os2v1 || (bits != 16 && bits != 32))) return "unsupported bits per pel";
    switch (layout.compression) {
        case CompressNone:
            break;
        case CompressRle8:
        case CompressRle4:
            if (bits != (layout.compression == CompressRle8 ? 8 : 4))
                return "RLE with the wrong bits per pel";
            // decodeRle() counts its rows from the bottom and has no way to turn them over.
            if (layout.topDown) return "RLE stored top row first";
            break;
        case CompressBitFields:
        case CompressAlphaBitFields:
            // For OS/2 2.x headers 3 means Huffman coding, which is not supported.
            if (!windows || (bits != 16 && bits != 32)) return "unsupported compression";
            break;
        default:
            return "unsupported compression";
    }

    size_t paletteAt = fileHeaderSize + headerSize;
    if (layout.compression == CompressBitFields || layout.compression == CompressAlphaBitFields) {
        // Offset 54 serves all Windows headers: the masks follow a 40-byte header directly and lie
        // inside the longer ones. The size test below is needed for the first case, where the
        // header check did not cover them.
        size_t masksAt = fileHeaderSize + 40;
        if (headerSize == 40) paletteAt += layout.compression == CompressAlphaBitFields ? 16 : 12;
        if (masksAt + 12 > size) return "bit-field masks cut short";
        for (int i = 0; i < 3; ++i) layout.masks[i] = u32(data + masksAt + 4 * i);
    } else if (bits == 16) {
        // Without masks in the file, 16-bit pels have five bits per channel with the top bit
        // unused, and 32-bit pels have eight with the top byte unused.
        layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
    } else if (bits == 32) {
        layout.masks[0] = 0x00FF0000, layout.masks[1] = 0x0000FF00, layout.masks[2] = 0x000000FF;
    }
    layout.paletteAt = paletteAt;

    if (paletted) {
        const uint32_t depthColours = 1u << bits;
        // A count of 0 means a full palette, 16 entries for 4 bits; the 12-byte header has no
        // count field at all.
        if (os2v1 || layout.colours == 0) layout.colours = depthColours;
        // Keeps readPalette() from filling more entries than the depth can index.
        if (layout.colours > depthColours) return "palette larger than the depth allows";
    }

    const uint32_t pelsAt = u32(data + 10);
    if (pelsAt < fileHeaderSize + headerSize) return "pel data offset inside the headers";
    // An offset equal to the file size passes and gives a picture with no row delivered.
    if (pelsAt > size) return "pel data offset outside the file";
    layout.pelsAt = pelsAt;
    return nullptr;
}

void readPalette(const uint8_t* data, size_t size, const Layout& layout, RGB2* palette) {
    // Counts whole entries only, so a last entry cut off by the end of the file is not read. If 10
    // of 16 entries are there, indexes 10 to 15 take the colour of entry 0.
    const size_t room = layout.paletteAt < size ? (size - layout.paletteAt) / layout.entrySize : 0;
    const size_t present = std::min<size_t>(layout.colours, room);
    for (size_t i = 0; i < present; ++i) {
        const uint8_t* entry = data + layout.paletteAt + i * layout.entrySize;
        palette[i] = RGB2{entry[0], entry[1], entry[2], 0};
    }
    // Indexes the palette does not cover show the colour of entry 0.
    const RGB2 fill = present > 0 ? palette[0] : RGB2{0, 0, 0, 0};
    for (size_t i = present; i < (size_t{1} << layout.bits); ++i) palette[i] = fill;
}

// Rows as stored, 1, 4, 8 or 24 bits: copied; 16 and 32 bits: turned into 24.
size_t translateRows(const uint8_t* data, size_t size, const Layout& layout, TranslatedImage& image) {
    const size_t width = static_cast<size_t>(layout.width);
    const size_t height = static_cast<size_t>(layout.height);
    const size_t sourceRow = platform_mmio::rowBytes(width, layout.bits);
    const size_t targetRow = platform_mmio::rowBytes(width, layout.bits <= 8 ? layout.bits : 24);
    const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
    // With these masks the stored bytes are already in blue, green, red order, so they can be
    // copied without scaling.
    const bool plain32 = layout.bits == 32 && layout.masks[0] == 0x00FF0000 &&
                         layout.masks[1] == 0x0000FF00 && layout.masks[2] == 0x000000FF;
    size_t rowsReached = 0;
    for (size_t r = 0; r < height; ++r) {
        const size_t at = layout.pelsAt + r * sourceRow;
        if (at >= size) break;
        // The last row in the file may be cut short; only its bytes that exist are used.
        const size_t present = std::min(sourceRow, size - at);
        const uint8_t* source = data + at;
        // Turns a top-down file over: with 10 rows, the first stored row goes to row 9.
        const size_t row = layout.topDown ? height - 1 - r : r;
        uint8_t* target = image.rows.data() + row * targetRow;
        // Counts from the start of the image, not by rows read. A bottom-up file that ends in its
        // third row gives 3, while a top-down one reaches the full height with its first row.
        rowsReached = std::max(rowsReached, row + 1);
        if (layout.bits <= 8 || layout.bits == 24) {
            std::memcpy(target, source, std::min(present, targetRow));
        } else if (layout.bits == 16) {
            // Rounds down, so a pel cut in half by the end of the data is left out.
            const size_t pels = std::min(width, present / 2);
            for (size_t x = 0; x < pels; ++x, target += 3) {
                const uint32_t pel = u16(source + 2 * x);
                target[0] = blue(pel), target[1] = green(pel), target[2] = red(pel);
            }
        } else {
            const size_t pels = std::min(width, present / 4);
            for (size_t x = 0; x < pels; ++x, target += 3) {
                const uint8_t* p = source + 4 * x;
                if (plain32) {
                    target[0] = p[0], target[1] = p[1], target[2] = p[2];
                } else {
                    const uint32_t pel = u32(p);
                    target[0] = blue(pel), target[1] = green(pel), target[2] = red(pel);
                }
            }
        }
    }
    return rowsReached * targetRow;
}

// RLE8 and RLE4 data, bottom row first. Pels are written only inside the picture.
size_t decodeRle(const uint8_t* data, size_t size, const Layout& layout, TranslatedImage& image) {
    const bool four = layout.compression == CompressRle4;
    const int64_t width = layout.width;
    const int64_t height = layout.height;
    const size_t targetRow = platform_mmio::rowBytes(static_cast<uint64_t>(width), layout.bits);
    uint8_t* rows = image.rows.data();
    const uint8_t* p = data + layout.pelsAt;
    const uint8_t* const end = data + size;
    int64_t x = 0;
    int64_t y = 0;
    // Tells whether the current row has received a pel, so that a row merely moved to is not
    // counted as delivered.
    bool rowTouched = false;
    bool complete = false;

    auto put = [&](uint8_t value) {
        // Only x is checked here. The callers must keep y below the height, which the loop
        // condition and the test after a move do.
        if (x < width) {
            uint8_t* row = rows + static_cast<size_t>(y) * targetRow;
            if (four) {
                // Two pels share a byte, the left one in the high half: x = 5 changes the low half
                // of byte 2 and keeps the other.
                uint8_t& byte = row[x / 2];
                byte = (x % 2 == 0) ? static_cast<uint8_t>((byte & 0x0F) | (value << 4))
                                    : static_cast<uint8_t>((byte & 0xF0) | (value & 0x0F));
            } else {
                row[x] = value;
            }
            rowTouched = true;
        }
        ++x;
    };

    while (end - p >= 2 && y < height) {
        const uint8_t count = p[0];
        const uint8_t value = p[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i) {
                // A 4-bit run alternates the two halves of its value: count 5 with 0x12 draws 1,
                // 2, 1, 2, 1.
                put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            }
        } else if (value == 0) {
            x = 0;
            ++y;
            rowTouched = false;
        } else if (value == 1) {
            // The end mark makes the whole picture count as delivered, including rows that nothing
            // was drawn in.
            complete = true;
            break;
        } else if (value == 2) {
            if (end - p < 2) break;
            x += p[0];
            // A move within the row keeps the flag, as pels drawn before it still count.
            if (p[1] > 0) rowTouched = false;
            y += p[1];
            p += 2;
            if (x > width || y >= height) {
                // Moving off the picture leaves nothing more to draw.
                complete = true;
                break;
            }
        } else {
            // Pels listed one by one: five 4-bit pels take 3 bytes. If the data ends inside the
            // list, those present are still drawn.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            const size_t present = std::min<size_t>(bytes, static_cast<size_t>(end - p));
            for (int i = 0; i < value && x < width; ++i) {
                const size_t byte = four ? static_cast<size_t>(i / 2) : static_cast<size_t>(i);
                if (byte >= present) break;
                put(four ? ((i % 2 == 0) ? p[byte] >> 4 : p[byte] & 0x0F) : p[byte]);
            }
            // Lists are padded to an even length, so 3 bytes advance p by 4. The limit keeps p
            // from passing the end when the padding is absent.
            p += std::min<size_t>((bytes + 1) & ~size_t{1}, static_cast<size_t>(end - p));
        }
    }
    // Data that stops without an end mark in row 7 gives 8 rows if that row has a pel, otherwise
    // 7.
    int64_t rowsReached = complete ? height : y + (rowTouched ? 1 : 0);
    rowsReached = std::min(rowsReached, height);
    return static_cast<size_t>(rowsReached) * targetRow;
}

}  // namespace

bool looksLikeBitmapFile(const uint8_t* data, size_t size) {
    // The length test must stand before the reads, which need 18 bytes.
    return data != nullptr && size >= fileHeaderSize + 4 && data[0] == 'B' && data[1] == 'M' &&
           knownHeaderSize(u32(data + fileHeaderSize));
}

bool decodeBitmapFile(const uint8_t* data, size_t size, TranslatedImage& image) {
    Layout layout;
    if (const char* reason = readLayout(data, size, layout)) {
        trace("mmioOpen: bitmap file refused: ");
        trace(reason);
        trace("\n");
        return false;
    }
    // 16- and 32-bit pels are stored as 24 bits, so the memory and the header follow the image's
    // depth and not the file's.
    const uint16_t bits = layout.bits <= 8 ? layout.bits : 24;
    const uint32_t width = static_cast<uint32_t>(layout.width);
    const uint32_t height = static_cast<uint32_t>(layout.height);
    if (!image.rows.allocate(platform_mmio::rowBytes(width, bits) * height)) {
        trace("mmioOpen: no memory for the pels of a bitmap file\n");
        return false;
    }
    platform_mmio::initTranslatedHeader(image, width, height, bits);
    if (bits <= 8) readPalette(data, size, layout, image.header.bmiColors);
    const bool rle = layout.compression == CompressRle8 || layout.compression == CompressRle4;
    // The result is true even if the pels end early; false is kept for refused headers and lack of
    // memory.
    image.delivered = rle ? decodeRle(data, size, layout, image) : translateRows(data, size, layout, image);
    return true;
}

}  // namespace platform_bmp
