// SPDX-License-Identifier: MIT
// The zoom's row kernels: the wide (AVX2) and the plain path give the same pels, and both the
// picture blown up, at odd widths, odd first columns (inside a block) and every factor the
// zoom reaches, for opaque rows and rows whose alpha is made opaque.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <random>
#include <vector>

#include "win_zoom_kernels.h"

using platform_internal::Lanes;
using platform_internal::maxLaneFactor;
using platform_internal::opaqueBlack;

namespace {

// Runs the zoom's row kernels twice on the same random pels, once with the wide path allowed and
// once without, and compares the whole results. The plain result is then checked pel by pel
// against values worked out from the source, so equality carries that proof over to the wide one.
// The path is chosen by a switch that stays set between calls, so it has to be set before each
// kernel call. Target buffers start out filled with a guard pel, which shows up writes outside the
// asked range.
class ZoomKernels : public ::testing::Test {
protected:
    // Both tests make their last kernel call with the wide path off, so it is allowed again here,
    // which googletest does even after a failed ASSERT.
    void TearDown() override { platform_test::allowWideZoomKernels(true); }

    // A row of pels with random colours and alpha bytes that are not all opaque.
    static std::vector<QRgb> randomRow(int pels, unsigned seed) {
        // The generator yields 32 bits a call, enough for colour and alpha together, and a fixed
        // seed repeats the same row on every run.
        std::mt19937 random(seed);
        std::vector<QRgb> row(static_cast<std::size_t>(pels));
        for (QRgb& pel : row) pel = static_cast<QRgb>(random());
        return row;
    }

    // The row kernel's widget pels, with guards either side that must stay untouched.
    template <bool opaque>
    static std::vector<QRgb> scaled(const std::vector<QRgb>& picture, int first, int width, int factor,
                                    bool wide) {
        platform_test::allowWideZoomKernels(wide);
        std::vector<QRgb> out(static_cast<std::size_t>(width) + 2 * kGuard, kGuardPel);
        // Lanes are built for every factor, so the factor is capped here; above maxLaneFactor the
        // kernel is handed a null pointer instead.
        const Lanes lanes(std::min(factor, maxLaneFactor), first);
        platform_internal::scaledRow<opaque>(out.data() + kGuard, picture.data(), first, width, factor,
                                             factor <= maxLaneFactor ? &lanes : nullptr,
                                             static_cast<int>(picture.size()));
        return out;
    }

    static constexpr int kGuard = 9;
    static constexpr QRgb kGuardPel = 0x12345678u;
};

TEST_F(ZoomKernels, ScaledRowsAreThePictureBlownUpOnBothPaths) {
    if (!platform_test::wideZoomKernelsAvailable())
        GTEST_SKIP() << "this processor has no AVX2: one path only";
    const int pictureWidth = 67;
    const std::vector<QRgb> picture = randomRow(pictureWidth, 26);
    for (int factor = 1; factor <= maxLaneFactor + 2; ++factor) {
        // Steps through 0, 1, 3, 5 and so on: the block edge at 0, then odd columns only.
        for (int first = 0; first < 3 * factor + 2; first += 1 + (first % 2)) {
            // Widget pels left from first to the picture's right edge: at factor 2 and first 3, 67
            // * 2 - 3 = 131.
            const int room = pictureWidth * factor - first;
            for (int width : {1, 3, 7, 9, 8 * factor - 1, 8 * factor + 1, 17 * factor + 3, room - 5, room}) {
                if (width < 1 || width > room) continue;
                SCOPED_TRACE(testing::Message()
                             << "factor " << factor << ", first " << first << ", width " << width);
                const std::vector<QRgb> wideOpaque = scaled<true>(picture, first, width, factor, true);
                const std::vector<QRgb> plainOpaque = scaled<true>(picture, first, width, factor, false);
                const std::vector<QRgb> wideAlpha = scaled<false>(picture, first, width, factor, true);
                const std::vector<QRgb> plainAlpha = scaled<false>(picture, first, width, factor, false);
                // The guards are part of these vectors, so a stray write by one path alone fails
                // here too.
                ASSERT_EQ(wideOpaque, plainOpaque);
                ASSERT_EQ(wideAlpha, plainAlpha);
                for (int i = 0; i < kGuard; ++i) {
                    ASSERT_EQ(plainAlpha[static_cast<std::size_t>(i)], kGuardPel);
                    ASSERT_EQ(plainAlpha[static_cast<std::size_t>(kGuard + width + i)], kGuardPel);
                }
                for (int i = 0; i < width; ++i) {
                    // At factor 3 and first 4, columns 0 and 1 show picture pel 1 and column 2
                    // shows pel 2, as the row starts inside a block.
                    const QRgb want = picture[static_cast<std::size_t>((first + i) / factor)];
                    // The opaque kernel must pass the random alpha through unchanged; only the
                    // other one sets it.
                    ASSERT_EQ(plainOpaque[static_cast<std::size_t>(kGuard + i)], want) << "column " << i;
                    ASSERT_EQ(plainAlpha[static_cast<std::size_t>(kGuard + i)], want | opaqueBlack)
                        << "column " << i;
                }
            }
        }
    }
}

// Rows made opaque, with strides wider than the rows and widths that leave a tail to each path.
TEST_F(ZoomKernels, OpaqueRowsAreTheSameOnBothPaths) {
    if (!platform_test::wideZoomKernelsAvailable())
        GTEST_SKIP() << "this processor has no AVX2: one path only";
    const int rows = 5;
    const int stride = 41;
    const std::vector<QRgb> source = randomRow(rows * stride, 7);
    for (int offset : {0, 1, 3}) {
        // Eight pels fill an AVX2 register, hence widths on both sides of 8 and 16; the last one
        // runs to the end of the row.
        for (int width : {1, 3, 4, 7, 8, 9, 15, 17, 33, stride - offset}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", width " << width);
            std::vector<std::vector<QRgb>> results;
            for (bool wide : {true, false}) {
                platform_test::allowWideZoomKernels(wide);
                std::vector<QRgb> target(source.size(), kGuardPel);
                // Strides are in bytes, 41 * 4 = 164, while offset moves both pointers by whole
                // pels, so source and target columns stay matched.
                platform_internal::opaqueRows(reinterpret_cast<uchar*>(target.data() + offset),
                                              stride * qsizetype{sizeof(QRgb)},
                                              reinterpret_cast<const uchar*>(source.data() + offset),
                                              stride * qsizetype{sizeof(QRgb)}, width, rows);
                results.push_back(target);
            }
            ASSERT_EQ(results[0], results[1]);
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < stride; ++column) {
                    const std::size_t at = static_cast<std::size_t>(row * stride + column);
                    // With offset 1 and width 3, columns 1 to 3 are written and the remaining 38
                    // must still hold the guard pel.
                    const bool inside = column >= offset && column < offset + width;
                    ASSERT_EQ(results[1][at], inside ? source[at] | opaqueBlack : kGuardPel)
                        << "row " << row << ", column " << column;
                }
            }
        }
    }
}

}  // namespace
