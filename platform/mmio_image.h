// Shared inside the image file services only: the translated form of a picture and its limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/mmio.h"

namespace platform_mmio {

// Pictures larger than this on a side, or whose 24-bit rows would exceed maxPelBytes (a test may
// lower it), are refused before anything of their size is allocated.
constexpr uint32_t maxSide = 16384;
constexpr uint64_t maxPelBytes = uint64_t{256} << 20;

// Bytes of one row of width pels at bits per pel, padded to a multiple of 4.
constexpr uint64_t rowBytes(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// Whether a picture of width x height pels may be delivered (both sides 1 or more, within the caps).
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

// Reads a picture in another format than the bitmap file through Qt's image reader, as 24 bits.
bool readOtherImage(const char* fileName, TranslatedImage& image);
// The kind of a picture Qt's image reader recognises by content; false for none.
bool otherImageRecognised(const char* fileName);

}  // namespace platform_mmio
