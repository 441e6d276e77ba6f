// SPDX-License-Identifier: MIT
// Reading picture files through the image file services into 24-bit pel rows.
#pragma once

#include "platform/gpi.h"
#include "platform/os2def.h"

// The loader's summary of a picture.
struct PictureInfo {
    ULONG width;
    ULONG height;
    ULONG reserved;
    USHORT planes;
    USHORT bitCount;
};

// Reads a picture file as 1 plane of 24 bits per pel: on success (1) fills info and *header, and hands
// over *bits (rows bottom first, padded to 4 bytes; rows the file lacks are zero) and *table (the
// header and one palette entry), both to be released with free. 0 when the file cannot be used;
// nothing is then left allocated or open.
int readBitmapFile(PictureInfo& info, const char* fileName, void** bits, BITMAPINFOHEADER2* header,
                   BITMAPINFO2** table);

// Replace *bits, *table and *header of a 1-plane picture of 8, 4 or 1 bits per pel by the 24-bit
// form (1); 0, changing nothing, for a picture of another depth or when memory runs out.
// The 1-bit converter ignores the palette: a clear bit is white, a set bit black.
int convert8To24(PictureInfo& info, void** bits, BITMAPINFOHEADER2* header, BITMAPINFO2** table);
int convert4To24(PictureInfo& info, void** bits, BITMAPINFOHEADER2* header, BITMAPINFO2** table);
int convert1To24(PictureInfo& info, void** bits, BITMAPINFOHEADER2* header, BITMAPINFO2** table);
