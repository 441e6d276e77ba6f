// SPDX-License-Identifier: MIT
// The largest bitmap the program takes, shared by the image reader (which refuses a larger picture
// at its header, before any of its pels is allocated) and GpiCreateBitmap, so that every picture
// the reader delivers can be made into a bitmap.
//
// 2^24 pels (4096 x 4096, or a 4K screen of 3840 x 2160) is far beyond the 420 x 416 screen and
// keeps one picture's load within about 200 MiB at the worst: 48 MiB of 24-bit rows and 64 MiB of
// 32-bit bitmap pels at once, plus the file's own rows while they are converted.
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
