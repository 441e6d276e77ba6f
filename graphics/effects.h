// SPDX-License-Identifier: MIT
// Gradient effects on the 24-bit bitmaps of presentation spaces. Colours are 0xBBGGRR: bits 16-23 go
// to a pel's first (blue) byte, bits 8-15 to green, bits 0-7 to red.
#pragma once

#include "platform/gpi.h"
#include "platform/os2def.h"

// Blends the gradient from colourA to colourB into the whole picture selected in ps with weight
// strength/256 (256 or more: the pure gradient). Bit 0 of flags set: from the left column to the
// right, else from the bottom row to the top. A picture that is not 1 plane of 24 bits is left alone.
void tintWithGradient(HPS ps, LONG colourA, LONG colourB, LONG flags, LONG strength);

// Selects into ps a new |x1 - x0| x |y1 - y0| bitmap holding only the gradient; the bitmap selected
// before is deselected and deleted. Nothing changes when its rows cannot be allocated.
void fillGradient(HPS ps, LONG x0, LONG y0, LONG x1, LONG y1, LONG colourA, LONG colourB, LONG flags);

// Fills both headers for a width x height picture of 1 plane and 24 bits (cbImage = width x height).
void initTrueColourHeaders(BITMAPINFOHEADER2* header, BITMAPINFOHEADER2* tableHead, LONG width, LONG height);
