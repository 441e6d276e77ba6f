// SPDX-License-Identifier: MIT
// Surfaces on the real drawing services, loaded from real files.
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/effects.h"
#include "tests/graphics/picture_rows.h"
#include "tests/platform/mmio_bmp_writer.h"

namespace {

using picture_test::headerOf;
using picture_test::Picture;
using picture_test::selectedBitmap;

// Takes surfaces through creation, loading, copying and destruction, and looks at the result
// through the drawing services as well as through the surface's own fields. A surface gets its
// device context and presentation space from create, and its bitmap from the first loadBitmapFile,
// which selects it in that presentation space. Pictures are put in and read back as 24-bit rows,
// so whole bitmaps can be compared as bytes.
constexpr HAB anchor = 1;

class SurfaceTest : public ::testing::Test {
protected:
    // A 24-bit bitmap file of the picture.
    std::string pictureFile(const std::string& name, const Picture& picture) {
        // Picture already keeps its rows bottom first and padded to 4 bytes, so they go into the
        // file as they are.
        return folder.write(
            name, bmp_test::build(
                      {.width = picture.width, .height = picture.height, .bits = 24, .pels = picture.rows}));
    }
    bmp_test::ScratchFolder folder;
};

// Tells a live bitmap from a deleted one by whether its header can still be queried.
bool bitmapExists(HBITMAP bitmap) {
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof(header);
    return GpiQueryBitmapInfoHeader(bitmap, &header) != 0;
}

TEST_F(SurfaceTest, CreateWithoutAnchorDoesNothingAndALaterCreateWorks) {
    Surface surface;
    // The answer is -1 with and without an anchor, so only the handles tell whether anything was
    // created.
    EXPECT_EQ(surface.create(0, 20, 10, 1, 24), -1);
    EXPECT_EQ(surface.deviceContext, 0u);
    EXPECT_EQ(surface.presentationSpace, 0u);
    EXPECT_EQ(surface.bitmap, 0u);
    EXPECT_EQ(surface.create(anchor, 20, 10, 1, 24), -1);
    EXPECT_NE(surface.deviceContext, 0u);
    EXPECT_NE(surface.presentationSpace, 0u);
    EXPECT_EQ(surface.bitmap, 0u) << "no bitmap until the first load";
    EXPECT_EQ(surface.width, 20u);
    EXPECT_EQ(surface.height, 10u);
}

TEST_F(SurfaceTest, ASecondCreateKeepsTheFirstHandlesAndSize) {
    Surface surface;
    surface.create(anchor, 20, 10, 1, 24);
    const HDC dc = surface.deviceContext;
    const HPS ps = surface.presentationSpace;
    EXPECT_EQ(surface.create(anchor, 99, 77, 1, 24), -1);
    EXPECT_EQ(surface.deviceContext, dc);
    EXPECT_EQ(surface.presentationSpace, ps);
    EXPECT_EQ(surface.width, 20u);
    EXPECT_EQ(surface.height, 10u);
    // The blank bitmap takes the stored size, which shows that the second create left 20 by 10 in
    // force and not 99 by 77.
    EXPECT_EQ(surface.loadBitmapFile(nullptr), 0);
    EXPECT_EQ(headerOf(surface.bitmap).cx, 20u);
}

TEST_F(SurfaceTest, ANullNameGivesABlankBitmapOfTheStoredSize) {
    Surface surface;
    surface.create(anchor, 6, 4, 1, 24);
    EXPECT_EQ(surface.loadBitmapFile(nullptr), 0);
    ASSERT_NE(surface.bitmap, 0u);
    EXPECT_EQ(selectedBitmap(surface.presentationSpace), surface.bitmap);
    const BITMAPINFOHEADER2 header = headerOf(surface.bitmap);
    EXPECT_EQ(header.cx, 6u);
    EXPECT_EQ(header.cy, 4u);
    EXPECT_EQ(header.cBitCount, 24);
}

TEST_F(SurfaceTest, AnEmptySurfaceTakesTheSizeOfItsPicture) {
    const Picture picture = picture_test::patterned(5, 3);
    Surface surface;
    surface.create(anchor, 0, 0, 1, 24);
    // loadBitmapFile answers -1 when the file's picture was loaded, and 0 when a blank bitmap was
    // made in its place, be it for a null name or a failed load.
    EXPECT_EQ(surface.loadBitmapFile(pictureFile("chips.bmp", picture).c_str()), -1);
    EXPECT_EQ(surface.width, 5u);
    EXPECT_EQ(surface.height, 3u);
    EXPECT_EQ(surface.planes, 1);
    EXPECT_EQ(surface.bitCount, 24);
    EXPECT_EQ(picture_test::readPicture(surface.presentationSpace), picture);
}

TEST_F(SurfaceTest, AnEmptySurfaceWhoseLoadFailsHasAnEmptyBitmap) {
    Surface surface;
    surface.create(anchor, 0, 0, 1, 24);
    EXPECT_EQ(surface.loadBitmapFile(folder.path("missing.bmp").c_str()), 0);
    // The handle is a real one even though the stored size of 0 by 0 gives the bitmap no pels.
    ASSERT_NE(surface.bitmap, 0u);
    EXPECT_EQ(headerOf(surface.bitmap).cx, 0u);
    EXPECT_EQ(headerOf(surface.bitmap).cy, 0u);
}

TEST_F(SurfaceTest, AFailedLoadAfterAGoodOneKeepsThePicturesSizeAndReleasesIt) {
    Surface surface;
    surface.create(anchor, 420, 416, 1, 24);
    // The good load replaces the created size of 420 by 416 with the picture's 7 by 5, and the
    // failed load below must use this newer size for its blank bitmap.
    ASSERT_EQ(surface.loadBitmapFile(pictureFile("p.bmp", picture_test::patterned(7, 5)).c_str()), -1);
    const HBITMAP loaded = surface.bitmap;
    EXPECT_EQ(surface.loadBitmapFile(folder.write("plain.txt", bmp_test::Bytes(30, 'x')).c_str()), 0);
    EXPECT_FALSE(bitmapExists(loaded)) << "the replaced bitmap is deleted";
    const BITMAPINFOHEADER2 header = headerOf(surface.bitmap);
    EXPECT_EQ(header.cx, 7u);
    EXPECT_EQ(header.cy, 5u);
    EXPECT_EQ(header.cPlanes, 1);
    EXPECT_EQ(header.cBitCount, 24);
}

TEST_F(SurfaceTest, PalettePicturesArriveAsTheirColours) {
    Surface surface;
    surface.create(anchor, 0, 0, 1, 24);
    // Entry i of the ramp palette reads back as blue i, green 255 - i and red 3 * i modulo 256.
    // Index 2 thus gives 2, 253, 6, and index 255 gives 255, 0, 253, as 765 - 512 = 253. The
    // fourth pel byte only pads the row to 4 bytes.
    const std::string file = folder.write("p8.bmp", bmp_test::build({.width = 3,
                                                                     .height = 1,
                                                                     .bits = 8,
                                                                     .palette = bmp_test::rampPalette(256),
                                                                     .pels = {2, 0, 255, 0}}));
    ASSERT_EQ(surface.loadBitmapFile(file.c_str()), -1);
    const Picture read = picture_test::readPicture(surface.presentationSpace);
    EXPECT_EQ(read.pel(0, 0), (picture_test::Bytes{2, 253, 6}));
    EXPECT_EQ(read.pel(1, 0), (picture_test::Bytes{0, 255, 0}));
    EXPECT_EQ(read.pel(2, 0), (picture_test::Bytes{255, 0, 253}));
}

TEST_F(SurfaceTest, ABitmapSelectedByFillGradientIsTheOneTheNextReplacementDeletes) {
    Surface surface;
    surface.create(anchor, 4, 4, 1, 24);
    surface.loadBitmapFile(nullptr);
    // This leaves a bitmap of its own selected in the presentation space, while surface.bitmap
    // still names the earlier one. The next load deletes the bitmap it finds selected, so it is
    // the gradient that must be gone afterwards.
    fillGradient(surface.presentationSpace, 0, 0, 4, 4, 0, 0, 0);
    const HBITMAP gradient = selectedBitmap(surface.presentationSpace);
    ASSERT_NE(gradient, surface.bitmap);
    surface.loadBitmapFile(nullptr);
    EXPECT_FALSE(bitmapExists(gradient));
    EXPECT_TRUE(bitmapExists(surface.bitmap));
}

TEST_F(SurfaceTest, TheDestructorReleasesEveryHandle) {
    HPS ps = 0;
    HBITMAP bitmap = 0;
    {
        // The inner scope ends the surface's life while copies of its handles stay outside to be
        // probed.
        Surface surface;
        surface.create(anchor, 4, 4, 1, 24);
        surface.loadBitmapFile(nullptr);
        ps = surface.presentationSpace;
        bitmap = surface.bitmap;
    }
    EXPECT_FALSE(bitmapExists(bitmap));
    EXPECT_EQ(GpiDestroyPS(ps), 0u) << "already destroyed";
    Surface neverCreated;  // its destructor meets null handles
}

TEST_F(SurfaceTest, CopyFromCopiesARectangleUnscaled) {
    Surface source;
    source.create(anchor, 6, 5, 1, 24);
    source.loadBitmapFile(nullptr);
    const Picture pattern = picture_test::patterned(6, 5);
    picture_test::writePicture(source.presentationSpace, pattern);

    Surface target;
    target.create(anchor, 8, 8, 1, 24);
    target.loadBitmapFile(nullptr);
    // A fill other than 0 lets the test see both a pel wrongly copied and one wrongly cleared
    // outside the rectangle.
    const Picture blank(8, 8, 0x11);
    picture_test::writePicture(target.presentationSpace, blank);

    // The arguments are the target corner 1,2, the source with its corner 3,1, and the size 2 by
    // 3. Target columns 1 to 2 and rows 2 to 4 therefore change, and target pel 1,2 comes from
    // source pel 3,1, hence x + 2 and y - 1 below.
    EXPECT_EQ(target.copyFrom(1, 2, source.presentationSpace, 3, 1, 2, 3), -1);
    const Picture after = picture_test::readPicture(target.presentationSpace);
    for (ULONG y = 0; y < 8; ++y) {
        for (ULONG x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 2 && y < 5;
            EXPECT_EQ(after.pel(x, y), inside ? pattern.pel(x + 2, y - 1) : blank.pel(x, y)) << x << "," << y;
        }
    }
}

}  // namespace
