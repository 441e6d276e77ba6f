// SPDX-License-Identifier: MIT
// Every picture of the fixture corpus through the loader: the good ones and the damaged ones that
// keep what they hold load, the hostile ones are refused; none leaves a file open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/bitmap_file.h"
#include "mmio_test.h"

namespace {

namespace fs = std::filesystem;

// Runs a sorted list of fixture files through readBitmapFile, one at a time, and compares each
// result with what the fixture's folder or name promises. corpus gathers the paths, load makes the
// call, checks that the outputs agree with each other and frees them, and the tests judge the
// returned result. Both tests also check after each file that no image file is still open.
std::vector<fs::path> corpus(const char* folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TORVAN_IMAGE_FIXTURES) / folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

int load(const fs::path& file, PictureInfo* info) {
    void* bits = nullptr;
    BITMAPINFOHEADER2 header{};
    BITMAPINFO2* table = nullptr;
    const int result = readBitmapFile(*info, file.c_str(), &bits, &header, &table);
    // Bits and table are the caller's to free only on result 1. The checks are EXPECTs, so a
    // mismatch still reaches the frees.
    if (result == 1) {
        EXPECT_EQ(header.cBitCount, 24);
        EXPECT_EQ(header.cPlanes, 1);
        EXPECT_EQ(header.cx, info->width);
        EXPECT_EQ(header.cy, info->height);
        std::free(bits);
        std::free(table);
    }
    return result;
}

TEST(Corpus, ValidPicturesLoad) {
    const auto files = corpus("valid");
    // Without a minimum count, an empty folder would let the loop pass having tested nothing.
    ASSERT_GE(files.size(), 20u);
    for (const fs::path& file : files) {
        PictureInfo info{};
        EXPECT_EQ(load(file, &info), 1) << file.filename();
        EXPECT_EQ(info.bitCount, 24) << file.filename();
        EXPECT_EQ(platform_test::openImageFiles(), 0);
    }
}

TEST(Corpus, MalformedPicturesAreKeptOrRefusedAsNamed) {
    const auto files = corpus("malformed");
    ASSERT_GE(files.size(), 40u);
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        // rfind with position 0 matches only at the start of the name, so "old-keep-1.bmp" would
        // not count as keep-.
        const bool keep = name.rfind("keep-", 0) == 0;
        ASSERT_TRUE(keep || name.rfind("refuse-", 0) == 0) << name << " says neither keep- nor refuse-";
        PictureInfo info{};
        EXPECT_EQ(load(file, &info), keep ? 1 : 0) << name;
        EXPECT_EQ(platform_test::openImageFiles(), 0) << name;
    }
}

}  // namespace
