// SPDX-License-Identifier: MIT
// Shared inside the image file services only: the translated form of a picture and its limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap_limits.h"
#include "platform/mmio.h"

namespace platform_mmio {

// The largest picture file read: the 4 bytes a pel of the largest bitmap can take in a file, and
// room for headers, palette and gaps. A larger file is refused unread.
constexpr uint64_t maxPictureFileBytes = platform_limits::maxBitmapPels * 4 + (uint64_t{1} << 20);

// Bytes of one row of width pels at bits per pel, padded to a multiple of 4.
constexpr uint64_t rowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// Whether a picture of width x height pels may be delivered: both sides 1 or more, within the
// bitmap limits (and within a test's lower cap on its 24-bit rows). Checked at the header, before
// anything of the picture's size is allocated.
bool sizeAllowed(int64_t width, int64_t height);

// A zero-filled heap block that frees itself.
class PelBlock {
public:
    PelBlock() = default;
    ~PelBlock() { std::free(data_); }
    PelBlock(const PelBlock&) = delete;
    PelBlock& operator=(const PelBlock&) = delete;

    // False when the block cannot be had; the old block is released either way.
    bool allocate(size_t size) {
        std::free(data_);
        size_ = 0;
        data_ = static_cast<uint8_t*>(std::calloc(size > 0 ? size : 1, 1));
        if (data_ == nullptr) return false;
        size_ = size;
        return true;
    }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// A picture as the services deliver it: the header (1, 4 or 8 bits with their palette, else 24
// bits) and the pel rows, bottom row first, each padded to 4 bytes. Rows the file does not hold
// are zero; `delivered` is how many bytes of `rows` a reader gets (0 when the file held no pels).
struct TranslatedImage {
    MMIMAGEHEADER header{};
    PelBlock rows;
    size_t delivered = 0;
};

// Fills the header of a translated picture of this size and depth, palette all zero.
void initTranslatedHeader(TranslatedImage& image, uint32_t width, uint32_t height, uint16_t bits);

// Reads a picture in another format than the bitmap file (the host's image reader: Qt's on the
// desktop), as 24 bits, from the start of an opened picture file (its descriptor, left open).
bool readOtherImage(int descriptor, TranslatedImage& image);
// Whether the host's image reader recognises an opened picture file by its content as a kind it
// takes; the file is left at its start.
bool otherImageRecognised(int descriptor);

}  // namespace platform_mmio
