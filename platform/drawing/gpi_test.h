// SPDX-License-Identifier: MIT
// Test-only queries of the drawing services. Nothing outside platform/ and tests/ uses this.
#pragma once

#include <cstdint>

#include "platform/os2def.h"

class QFont;

namespace platform_test {

// Extents of the face that serves the current font of a presentation space, in pels.
struct FontExtents {
    LONG ascent = 0;
    LONG descent = 0;
    double averageWidth = 0;  // lower-case letters and space weighted by English frequency
};
bool currentFontExtents(HPS hps, FontExtents* extents);
// The Qt font that draws the current font of a presentation space (for the glyph sheet tool).
bool currentQtFont(HPS hps, QFont* font);

// OR and AND transfers use 256-bit vectors where the processor has them, unless a test turns them
// off to run the plain rows; the answer says whether the processor has them.
bool wideBlockTransfersAvailable();
void allowWideBlockTransfers(bool allowed);

// Sets the serial the next drawing handle is made from (28 bits, then it wraps), to bring a wrap
// within a test's reach.
void setNextDrawingHandleSerial(uint32_t serial);

}  // namespace platform_test
