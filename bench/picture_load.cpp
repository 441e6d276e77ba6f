// SPDX-License-Identifier: MIT
// Loads one picture file into a 420 x 416 Surface as the game's screens do, and prints what the
// Surface ends with. Run under /usr/bin/time -v by bench/picture_memory.sh for the peak memory.
// Usage: picture_load [FILE]   (no FILE: a blank bitmap only, the baseline)
#include <cstdio>

#include "game/layout.h"
#include "graphics/surface.h"

int main(int argc, char** argv) {
    Surface surface;
    surface.create(1, layout::screenWidth, layout::screenHeight, 1, 24);
    const int loaded = surface.loadBitmapFile(argc > 1 ? argv[1] : nullptr);
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    GpiQueryBitmapInfoHeader(surface.bitmap, &header);
    std::printf("loadBitmapFile %d, Surface %u x %u, bitmap %u x %u\n", loaded, surface.width, surface.height,
                header.cx, header.cy);
    return 0;
}
