// SPDX-License-Identifier: MIT
// Test-only queries of the drawing services. Nothing outside platform/ and tests/ uses this.
#pragma once

#include <cstdint>

#include "platform/os2def.h"

namespace platform_test {

// Extents of the face that serves the current font of a presentation space, in pels.
struct FontExtents {
    LONG ascent = 0;
    LONG descent = 0;
    double averageWidth = 0;  // lower-case letters and space weighted by English frequency
};
bool currentFontExtents(HPS hps, FontExtents* extents);

// Sets the serial the next drawing handle is made from (28 bits, then it wraps), to bring a wrap
// within a test's reach.
void setNextDrawingHandleSerial(uint32_t serial);

}  // namespace platform_test
