// SPDX-License-Identifier: MIT
// An offscreen picture: a memory device context, a presentation space on it and its selected bitmap.
#pragma once

#include "platform/gpi.h"
#include "platform/os2def.h"

class Surface {
public:
    // No handles until create.
    Surface();
    // Deselects and deletes the selected bitmap, then destroys the presentation space and closes the
    // device context.
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Opens the memory device context and a presentation space of width x height pels; blank bitmaps
    // will have planes and bitCount. Only the first call with a non-zero anchor has an effect. -1.
    int create(HAB anchor, ULONG width, ULONG height, USHORT planes, USHORT bitCount);
    // Replaces the bitmap by the picture of a file (-1), or, for a null name or a picture that cannot
    // be loaded, by a blank bitmap of the stored size and format (0).
    int loadBitmapFile(const char* fileName);
    // Copies width x height pels unscaled from source at (sourceX, sourceY) to (x, y) here. -1.
    int copyFrom(LONG x, LONG y, HPS source, LONG sourceX, LONG sourceY, LONG width, LONG height);

    HDC deviceContext;
    HPS presentationSpace;
    HBITMAP bitmap;
    ULONG width;
    ULONG height;
    USHORT planes;
    USHORT bitCount;

private:
    void releaseBitmap();
};
