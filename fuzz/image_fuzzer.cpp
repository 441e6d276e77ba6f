// SPDX-License-Identifier: MIT
// Feeds each input as a picture file to the bitmap file loader, through the image file services.
// Needs no display and no Qt application object.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/bitmap_file.h"
#include "mmio_test.h"

namespace {

std::string inputFile;

void removeInputFile() {
    std::remove(inputFile.c_str());
}

size_t rowBytes24(size_t width) {
    return (width * 24 + 31) / 32 * 4;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    inputFile = std::string(folder) + "/torvan-image-fuzz-" + std::to_string(getpid()) + ".img";
    std::atexit(removeInputFile);
    // Large pictures go through the same code as small ones, only slower.
    platform_test::setPictureByteLimit(uint64_t{4} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(inputFile.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    PictureInfo info{};
    void* bits = nullptr;
    BITMAPINFOHEADER2 header{};
    BITMAPINFO2* table = nullptr;
    if (readBitmapFile(info, inputFile.c_str(), &bits, &header, &table) == 1) {
        if (header.cBitCount != 24 || header.cPlanes != 1 || info.width != header.cx ||
            info.height != header.cy || info.width == 0 || info.height == 0) {
            std::abort();
        }
        // Touch both ends of what the loader promises, so a short block shows up.
        const auto* pels = static_cast<const volatile uint8_t*>(bits);
        const size_t bytes = rowBytes24(header.cx) * header.cy;
        (void)pels[0];
        (void)pels[bytes - 1];
        (void)static_cast<volatile RGB2*>(table->argbColor)[0].bBlue;
        std::free(bits);
        std::free(table);
    }
    if (platform_test::openImageFiles() != 0) std::abort();
    return 0;
}
