// SPDX-License-Identifier: MIT
// The row kernels that show the client's picture in a 32-bit backing store: rows made opaque,
// and a picture row's pels each repeated at the zoom's factor. They take 256-bit vectors where
// the processor has them (one check, wideZoomKernels), plain rows otherwise or when a test asks.
#pragma once

#include <QImage>
#include <cstdint>

namespace platform_internal {

inline constexpr QRgb opaqueBlack = 0xFF000000u;

// Rows of RGB32 pels into a store with alpha: the same colours, fully opaque.
void opaqueRows(uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride, int width, int rows);

// How eight picture pels become 8 x factor widget pels, eight at a time: the k-th eight of them
// are lanes index[k] of the eight picture pels from base[k] on. For factors 2 .. maxLaneFactor,
// one rectangle's columns (they start first % factor into a block).
inline constexpr int maxLaneFactor = 8;
struct Lanes {
    int factor = 0;
    alignas(32) int32_t index[maxLaneFactor][8];
    int base[maxLaneFactor];
    Lanes(int laneFactor, int first) : factor(laneFactor) {
        const int phase = first % factor;
        for (int k = 0; k < factor; ++k) {
            base[k] = (phase + 8 * k) / factor;
            for (int i = 0; i < 8; ++i) index[k][i] = (phase + 8 * k + i) / factor - base[k];
        }
    }
};

// Widget columns first .. first + width - 1 of a picture row of rowPels pels shown at factor:
// pel (column / factor), counted from the row's left edge, in each; columns may start inside a
// block. opaque: the row's pels are opaque already; otherwise each is made so. lanes (null for
// none: the plain row) are those of factor and first, for factors up to maxLaneFactor.
template <bool opaque>
void scaledRow(QRgb* __restrict to, const QRgb* __restrict from, int first, int width, int factor,
               const Lanes* lanes, int rowPels);

// The processor has the wide kernels and no test turned them off.
bool wideZoomKernels();

}  // namespace platform_internal

namespace platform_test {

// Whether the processor has the zoom's wide kernels; a test turns them off to run the plain rows.
bool wideZoomKernelsAvailable();
void allowWideZoomKernels(bool allowed);

}  // namespace platform_test
