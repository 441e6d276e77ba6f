// Test-only queries of the drawing services. Nothing outside platform/ and tests/ uses this.
#pragma once

#include "platform/os2def.h"

namespace platform_test {

// Extents of the face that serves the current font of a presentation space, in pels.
struct FontExtents {
    LONG ascent = 0;
    LONG descent = 0;
    double averageWidth = 0;  // lower-case letters and space weighted by English frequency
};
bool currentFontExtents(HPS hps, FontExtents* extents);

}  // namespace platform_test
