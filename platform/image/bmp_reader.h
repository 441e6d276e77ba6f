// SPDX-License-Identifier: MIT
// The bitmap file reader of the image file services: Windows and OS/2 1.x/2.x bitmaps held in memory,
// turned into the translated form. No outside library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mmio_image.h"

namespace platform_bmp {

// Whether the bytes begin like a bitmap file: the "BM" signature and an information header size
// of a known kind (12, 16 to 64, 108 or 124 bytes).
bool looksLikeBitmapFile(const uint8_t* data, size_t size);

// Decodes a whole bitmap file into its translated form: 1-, 4- and 8-bit pictures keep their depth
// and palette, 16-, 24- and 32-bit ones become 24 bits; rows bottom first. Refuses (false, with the
// reason traced) anything malformed, unsupported or over the size caps before allocating its pels.
// Tolerated: pel data cut short (the missing rows stay zero), RLE runs past the end of a row (the
// pels beyond it are dropped), palette indexes beyond the palette (they show entry 0's colour).
// A delta or line end that leaves the picture ends the RLE data there.
bool decodeBitmapFile(const uint8_t* data, size_t size, platform_mmio::TranslatedImage& image);

}  // namespace platform_bmp
