// SPDX-License-Identifier: MIT
// The largest bitmap the program takes, shared by the image reader (which refuses a larger picture
// at its header, before any of its pels is allocated) and GpiCreateBitmap, so that every picture
// the reader delivers can be made into a bitmap.
//
// 2^24 pels takes 4096 x 4096, a 4K screen (3840 x 2160) or a 12-megapixel photo, far beyond the
// 420 x 416 screen. A picture at the limit holds 48 MiB of 24-bit rows and 64 MiB of 32-bit bitmap
// pels at once while it is put into its bitmap; 2^26 pels would make that 448 MiB.
#pragma once

#include <cstdint>

namespace platform_limits {

constexpr uint32_t maxBitmapSide = 16384;
constexpr uint64_t maxBitmapPels = uint64_t{1} << 24;

// Whether a bitmap of width x height pels is within the limits (a side of 0 is).
constexpr bool bitmapSizeAllowed(uint64_t width, uint64_t height) {
    return width <= maxBitmapSide && height <= maxBitmapSide && width * height <= maxBitmapPels;
}

}  // namespace platform_limits
