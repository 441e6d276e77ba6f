// SPDX-License-Identifier: MIT
#include "win_zoom_kernels.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The wide kernels rely on __builtin_cpu_supports and the per-function target attribute, which are
// GCC and Clang extensions; with 0 the narrow loops do the whole work.
#define TORVAN_WIDE_ZOOM_KERNELS 1
#else
#define TORVAN_WIDE_ZOOM_KERNELS 0
#endif

namespace platform_internal {

namespace {

// Read afresh at each kernel call, so a change through allowWideZoomKernels holds from the next
// call on.
bool wideAllowed = true;

bool wideAvailable() {
#if TORVAN_WIDE_ZOOM_KERNELS
    // The processor is asked at the first call; later calls reuse the answer.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

// Rows of RGB32 pels into a store with alpha: the same colours, fully opaque.
void opaqueRowsNarrow(uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride, int width,
                      int rows) {
    for (int row = 0; row < rows; ++row, to += toStride, from += fromStride) {
        auto* __restrict target = reinterpret_cast<QRgb*>(to);
        const auto* __restrict source = reinterpret_cast<const QRgb*>(from);
        int i = 0;
#if defined(__SSE2__)
        // OR with 0xFF000000 sets the top byte whatever it held and leaves the three colour bytes
        // as they are.
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(opaqueBlack));
        for (; i + 4 <= width; i += 4) {
            const __m128i pels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_or_si128(pels, alpha));
        }
#endif
        // Takes the one to three pels left over by the groups of four, or the whole row without
        // SSE2. For width 10 the vectors do 0 to 7 and this does 8 and 9.
        for (; i < width; ++i) target[i] = source[i] | opaqueBlack;
    }
}

#if TORVAN_WIDE_ZOOM_KERNELS
// The attribute permits AVX2 in this function alone, the rest of the file keeping to the build's
// baseline. Call it only when wideZoomKernels() is true: elsewhere its instructions would be
// illegal.
__attribute__((target("avx2"))) void opaqueRowsWide(uchar* to, qsizetype toStride, const uchar* from,
                                                    qsizetype fromStride, int width, int rows) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(opaqueBlack));
    for (int row = 0; row < rows; ++row, to += toStride, from += fromStride) {
        auto* __restrict target = reinterpret_cast<QRgb*>(to);
        const auto* __restrict source = reinterpret_cast<const QRgb*>(from);
        int i = 0;
        for (; i + 8 <= width; i += 8) {
            const __m256i pels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_or_si256(pels, alpha));
        }
        for (; i < width; ++i) target[i] = source[i] | opaqueBlack;
    }
}

#endif

// Widget columns first .. first + width - 1 of a picture row shown at a factor: pel (column /
// factor), counted from the picture's left edge, in each; columns may start inside a block.
template <bool opaque>
void scaledRowNarrow(QRgb* __restrict to, const QRgb* __restrict from, int first, int width, int factor) {
    // For first 7 and factor 3 this is picture pel 2 with left = 3 - 1 = 2: columns 7 and 8 show
    // pel 2, column 9 starts pel 3.
    const QRgb* source = from + first / factor;
    int left = factor - first % factor;  // what is left of the first block
    // Read before the loop, so width must be at least 1; scaledRow sees to that.
    QRgb value = opaque ? *source : *source | opaqueBlack;
    for (int i = 0; i < width; ++i) {
        to[i] = value;
        // The second test stops the last column from fetching one more pel, which could lie beyond
        // the row when a block ends exactly there.
        if (--left == 0 && i + 1 < width) {
            left = factor;
            ++source;
            value = opaque ? *source : *source | opaqueBlack;
        }
    }
}

#if TORVAN_WIDE_ZOOM_KERNELS
// The widget pels of scaledRowNarrow that whole groups of eight picture pels give, never reading
// past the row's rowPels; returns how many were done.
template <bool opaque>
__attribute__((target("avx2"))) int scaledRowWide(QRgb* __restrict to, const QRgb* __restrict from, int first,
                                                  int width, const Lanes& lanes, int rowPels) {
    const int factor = lanes.factor;
    // A group ends at the same place inside a block as it began, so one set of lanes serves all
    // groups of the row.
    const int group = 8 * factor;
    const QRgb* source = from + first / factor;
    const int available = rowPels - first / factor;
    // More than the 8 pels a group advances by. For factor 3 and first 7 the bases are 0, 3 and 5,
    // so a group reads 13 pels and the loop stops once fewer remain.
    const int reach = lanes.base[factor - 1] + 8;  // picture pels a group reads
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(opaqueBlack));
    int done = 0;
    for (int pels = 0; done + group <= width && pels + reach <= available; done += group, pels += 8) {
        for (int k = 0; k < factor; ++k) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + pels + lanes.base[k]));
            // Repeats pels by lane number: factor 3, first 7, k 0 gives lanes 0 0 1 1 1 2 2 2. The
            // aligned load depends on the alignas(32) of Lanes::index.
            v = _mm256_permutevar8x32_epi32(
                v, _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.index[k])));
            if (!opaque) v = _mm256_or_si256(v, alpha);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + done + 8 * k), v);
        }
    }
    return done;
}
#endif

}  // namespace

bool wideZoomKernels() {
    return wideAllowed && wideAvailable();
}

void opaqueRows(uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride, int width, int rows) {
#if TORVAN_WIDE_ZOOM_KERNELS
    if (wideZoomKernels()) return opaqueRowsWide(to, toStride, from, fromStride, width, rows);
#endif
    opaqueRowsNarrow(to, toStride, from, fromStride, width, rows);
}

// The wide kernel works from the left in whole groups and the narrow one finishes from column
// first + done, which also covers factors without lanes.
template <bool opaque>
void scaledRow(QRgb* __restrict to, const QRgb* __restrict from, int first, int width, int factor,
               const Lanes* lanes, int rowPels) {
    int done = 0;
#if TORVAN_WIDE_ZOOM_KERNELS
    if (lanes != nullptr && wideZoomKernels())
        done = scaledRowWide<opaque>(to, from, first, width, *lanes, rowPels);
#else
    (void)lanes;
    (void)rowPels;
#endif
    if (done < width) scaledRowNarrow<opaque>(to + done, from, first + done, width - done, factor);
}

// The template's body is in this file, so both forms are instantiated here for callers that see
// just the declaration.
template void scaledRow<true>(QRgb*, const QRgb*, int, int, int, const Lanes*, int);
template void scaledRow<false>(QRgb*, const QRgb*, int, int, int, const Lanes*, int);

}  // namespace platform_internal

namespace platform_test {

bool wideZoomKernelsAvailable() {
    return platform_internal::wideAvailable();
}

// True lifts the ban but cannot bring wide kernels to a processor without them.
void allowWideZoomKernels(bool allowed) {
    platform_internal::wideAllowed = allowed;
}

}  // namespace platform_test
