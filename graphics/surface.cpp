// SPDX-License-Identifier: MIT
#include "graphics/surface.h"

#include <cstdlib>

#include "graphics/bitmap_file.h"

// The size and format are zero too, so that a Surface that never got created holds no garbage.
Surface::Surface()
    : deviceContext(0), presentationSpace(0), bitmap(0), width(0), height(0), planes(0), bitCount(0) {}

// The bitmap must be deselected before it can be deleted, and the presentation space goes before
// the device context it is associated with.
Surface::~Surface() {
    GpiDeleteBitmap(GpiSetBitmap(presentationSpace, NULLHANDLE));
    GpiDestroyPS(presentationSpace);
    DevCloseDC(deviceContext);
}

int Surface::create(HAB anchor, ULONG newWidth, ULONG newHeight, USHORT newPlanes, USHORT newBitCount) {
    // The result is -1 here too, so callers cannot tell an ignored call from a first one.
    if (deviceContext != 0 || anchor == 0) return -1;
    deviceContext = DevOpenDC(anchor, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    // Size and format are kept for later blank bitmaps; no bitmap is made here.
    width = newWidth;
    height = newHeight;
    SIZEL page{static_cast<LONG>(newWidth), static_cast<LONG>(newHeight)};
    presentationSpace = GpiCreatePS(anchor, deviceContext, &page, PU_PELS | GPIA_ASSOC);
    planes = newPlanes;
    bitCount = newBitCount;
    return -1;
}

// Whatever is selected goes, which after fillGradient is not the bitmap this Surface made.
void Surface::releaseBitmap() {
    // The member only marks that loadBitmapFile has selected something; the handle to delete comes
    // from GpiSetBitmap.
    if (bitmap == 0) return;
    GpiDeleteBitmap(GpiSetBitmap(presentationSpace, NULLHANDLE));
}

int Surface::loadBitmapFile(const char* fileName) {
    releaseBitmap();
    if (fileName != nullptr) {
        PictureInfo info{};
        void* bits = nullptr;
        BITMAPINFOHEADER2 header{};
        BITMAPINFO2* table = nullptr;
        if (readBitmapFile(info, fileName, &bits, &header, &table) == 1) {
            bitmap = GpiCreateBitmap(presentationSpace, &header, 0, nullptr, nullptr);
            // GpiSetBitmapBits writes into whatever is selected, so the new bitmap has to be in
            // place first.
            GpiSetBitmap(presentationSpace, bitmap);
            GpiSetBitmapBits(presentationSpace, 0, static_cast<LONG>(info.height), static_cast<PBYTE>(bits),
                             table);
            // The picture's size and format replace those given to create, so a later blank takes
            // after the last picture loaded.
            width = info.width;
            height = info.height;
            planes = info.planes;
            bitCount = info.bitCount;
            std::free(bits);
            std::free(table);
            return -1;
        }
    }
    // Reached for a null name and for a failed read alike.
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof(BITMAPINFOHEADER2);
    header.cx = width;
    header.cy = height;
    header.cPlanes = planes;
    header.cBitCount = bitCount;
    bitmap = GpiCreateBitmap(presentationSpace, &header, 0, nullptr, nullptr);
    GpiSetBitmap(presentationSpace, bitmap);
    return 0;
}

int Surface::copyFrom(LONG x, LONG y, HPS source, LONG sourceX, LONG sourceY, LONG copyWidth,
                      LONG copyHeight) {
    // The target's lower-left and upper-right corners come first, then the source's lower-left;
    // without a fourth point the copy is not scaled. An x of 8 with copyWidth 100 ends at 108.
    POINTL points[3] = {{x, y}, {x + copyWidth, y + copyHeight}, {sourceX, sourceY}};
    GpiBitBlt(presentationSpace, source, 3, points, ROP_SRCCOPY, BBO_AND);
    return -1;
}
