// SPDX-License-Identifier: MIT
// Pictures in other formats than the bitmap file: the browser build has no image reader of its
// own beyond the bitmap file's, so they are not recognised (the game's pictures are bitmap files).
#include "mmio_image.h"
#include "platform/trace.h"

namespace platform_mmio {

bool otherImageRecognised(int) {
    return false;
}

bool readOtherImage(int, TranslatedImage&) {
    TRACE_ONCE("mmioOpen: only bitmap files are read in the browser\n");
    return false;
}

}  // namespace platform_mmio
