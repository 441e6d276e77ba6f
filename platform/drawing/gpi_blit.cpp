// SPDX-License-Identifier: MIT
// Block transfers between presentation spaces: unscaled, clipped to both pictures, copy, OR and AND.
#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>
#include <vector>

#include "gpi_state.h"
#include "gpi_test.h"
#include "platform/trace.h"

using namespace platform_gpi;

namespace {

enum class Operation { Copy, Or, And };

// One row of 32-bit pels; the rows never overlap (a transfer within one picture goes through a copy).
template <Operation operation>
void combineRow(QRgb* __restrict to, const QRgb* __restrict from, int64_t count) {
    // Anything but Or is combined as And, so Copy must not come here; transferRows handles it
    // separately.
    for (int64_t i = 0; i < count; ++i)
        to[i] = operation == Operation::Or ? to[i] | from[i] : to[i] & from[i];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// OR and AND for processors with 256-bit integer vectors: eight pels at a time.
template <Operation operation>
__attribute__((target("avx2"))) void transferRowsWide(uchar* to, qsizetype toStride, const uchar* from,
                                                      qsizetype fromStride, int64_t width, int64_t height) {
    for (int64_t row = 0; row < height; ++row) {
        // Strides count bytes and may be negative, so the row address is worked out before the
        // cast to pels.
        auto* __restrict target = reinterpret_cast<QRgb*>(to + row * toStride);
        const auto* __restrict source = reinterpret_cast<const QRgb*>(from + row * fromStride);
        int64_t i = 0;
        // Only whole groups of eight are taken here: a width of 19 does pels 0 to 15 in two rounds
        // and leaves 16 to 18 to the loop below.
        for (; i + 8 <= width; i += 8) {
            // Unaligned loads and stores are needed because a rectangle may start at any pel of a
            // row.
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
            const __m256i r = operation == Operation::Or ? _mm256_or_si256(a, b) : _mm256_and_si256(a, b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), r);
        }
        for (; i < width; ++i)
            target[i] = operation == Operation::Or ? target[i] | source[i] : target[i] & source[i];
    }
}

// Lets tests turn the wide path off and compare it with the plain one; it cannot turn it on where
// the processor lacks it.
bool wideVectorsAllowed = true;

bool wideVectorsAvailable() {
    // The processor is asked once and the answer kept for later transfers.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Has to be true before transferRowsWide is called, because its instructions fault on a processor
// without them.
bool wideVectors() {
    return wideVectorsAllowed && wideVectorsAvailable();
}
// Defined only where the wide functions are compiled; elsewhere the name counts as 0 in the #if
// tests below.
#define TORVAN_WIDE_VECTORS 1
#endif

// Rows from the bottom of the rectangle up; strides in bytes, negative when rows go up in memory.
template <Operation operation>
void transferRows(uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride, int64_t width,
                  int64_t height) {
    for (int64_t row = 0; row < height; ++row) {
        auto* target = reinterpret_cast<QRgb*>(to + row * toStride);
        const auto* source = reinterpret_cast<const QRgb*>(from + row * fromStride);
        if constexpr (operation == Operation::Copy) {
            std::memcpy(target, source, static_cast<size_t>(width) * sizeof(QRgb));
        } else {
            combineRow<operation>(target, source, width);
        }
    }
}

// Turns the run-time operation into a template argument, so that the choice is made once for a
// transfer and not for each pel. Copy has no wide version and goes to memcpy row by row.
void transfer(Operation operation, uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride,
              int64_t width, int64_t height) {
#if TORVAN_WIDE_VECTORS
    if (wideVectors() && operation == Operation::Or)
        return transferRowsWide<Operation::Or>(to, toStride, from, fromStride, width, height);
    if (wideVectors() && operation == Operation::And)
        return transferRowsWide<Operation::And>(to, toStride, from, fromStride, width, height);
#endif
    switch (operation) {
        case Operation::Copy:
            return transferRows<Operation::Copy>(to, toStride, from, fromStride, width, height);
        case Operation::Or:
            return transferRows<Operation::Or>(to, toStride, from, fromStride, width, height);
        case Operation::And:
            return transferRows<Operation::And>(to, toStride, from, fromStride, width, height);
    }
}

}  // namespace

namespace platform_test {

bool wideBlockTransfersAvailable() {
#if TORVAN_WIDE_VECTORS
    return wideVectorsAvailable();
#else
    return false;
#endif
}

void allowWideBlockTransfers(bool allowed) {
#if TORVAN_WIDE_VECTORS
    wideVectorsAllowed = allowed;
#else
    (void)allowed;
#endif
}

}  // namespace platform_test

// points[0] is the lower left corner of the target, points[1] its upper right corner, which is
// exclusive, and points[2] the lower left corner in the source. Target corners (10, 20) and (30,
// 50) move 20 x 30 pels.
LONG GpiBitBlt(HPS target, HPS source, LONG count, PPOINTL points, LONG rop, ULONG) {
    PresentationSpace* to = findSpace(target);
    PresentationSpace* from = findSpace(source);
    if (to == nullptr || from == nullptr || points == nullptr) return GPI_ERROR;
    if (count != 3) {
        TRACE_ONCE("GpiBitBlt: only unscaled transfers of 3 points are supported\n");
        return GPI_ERROR;
    }
    Operation operation;
    switch (rop) {
        case ROP_SRCCOPY:
            operation = Operation::Copy;
            break;
        case ROP_SRCPAINT:
            operation = Operation::Or;
            break;
        case ROP_SRCAND:
            operation = Operation::And;
            break;
        default: {
            TRACE_ONCE("GpiBitBlt: only ROP_SRCCOPY, ROP_SRCPAINT and ROP_SRCAND are supported\n");
            return GPI_ERROR;
        }
    }
    const Canvas targetCanvas = canvasOf(*to);
    const Canvas sourceCanvas = canvasOf(*from);
    if (!targetCanvas.valid || !sourceCanvas.valid) return GPI_ERROR;

    // 64 bits: the corners may be anywhere in the 32-bit coordinate space.
    int64_t x = points[0].x, y = points[0].y;
    int64_t width = int64_t{points[1].x} - x, height = int64_t{points[1].y} - y;
    int64_t sourceX = points[2].x, sourceY = points[2].y;
    if (width < 0 || height < 0) {
        TRACE_ONCE("GpiBitBlt: inverted target rectangles are not supported\n");
        return GPI_ERROR;
    }
    QImage& targetImage = *targetCanvas.image;
    const QImage& sourceImage = *sourceCanvas.image;
    const int64_t targetWidth = targetImage.width(), targetHeight = targetImage.height();
    const int64_t sourceWidth = sourceImage.width(), sourceHeight = sourceImage.height();
    // Moves both starts up by the same amount until neither is negative, so pels keep their
    // pairing. Target x -5, source x 3 and width 20 give a cut of 5, and so 0, 8 and 15.
    auto clipLow = [](int64_t& a, int64_t& b, int64_t& extent) {
        const int64_t cut = std::max<int64_t>({0, -a, -b});
        a += cut;
        b += cut;
        extent -= cut;
    };
    clipLow(x, sourceX, width);
    clipLow(y, sourceY, height);
    // Both starts are at least 0 by now, so only the far edges remain. Going on with 0, 8 and 15,
    // a source 16 wide leaves min(15, 16 - 8) = 8, if the target has room.
    width = std::min({width, targetWidth - x, sourceWidth - sourceX});
    height = std::min({height, targetHeight - y, sourceHeight - sourceY});
    // A transfer clipped away entirely, or one with an empty bitmap, is a success and reports no
    // change. Past this point both images have pels and the sizes are positive.
    if (width <= 0 || height <= 0) return GPI_OK;

    // Pels are 32-bit and rows are kept top first: the bottom row of the rectangle is the last.
    uchar* targetBits = targetImage.bits();
    const qsizetype targetStride = targetImage.bytesPerLine();
    uchar* targetRow = targetBits + (targetHeight - 1 - y) * targetStride + x * int64_t{sizeof(QRgb)};
    // Rows of the same picture may overlap: take the source rows first.
    std::vector<QRgb> copy;
    const uchar* sourceRow = nullptr;
    qsizetype fromStride = 0;
    if (&targetImage == &sourceImage) {
        // The size was clipped to the picture above, so the copy never holds more pels than the
        // picture does.
        copy.resize(static_cast<size_t>(width * height));
        const uchar* sourceBits =
            targetBits + (sourceHeight - 1 - sourceY) * targetStride + sourceX * int64_t{sizeof(QRgb)};
        // The copy starts with the bottom row of the rectangle, which is why its stride is
        // positive while that of an image is negative.
        for (int64_t row = 0; row < height; ++row) {
            std::memcpy(&copy[static_cast<size_t>(row * width)], sourceBits - row * targetStride,
                        static_cast<size_t>(width) * sizeof(QRgb));
        }
        sourceRow = reinterpret_cast<const uchar*>(copy.data());
        fromStride = static_cast<qsizetype>(width * int64_t{sizeof(QRgb)});
    } else {
        const qsizetype sourceStride = sourceImage.bytesPerLine();
        sourceRow = sourceImage.constBits() + (sourceHeight - 1 - sourceY) * sourceStride +
                    sourceX * int64_t{sizeof(QRgb)};
        fromStride = -sourceStride;
    }
    // Both sides start at their bottom row; the negative target stride walks towards the top scan
    // line.
    transfer(operation, targetRow, -targetStride, sourceRow, fromStride, width, height);
    // Only the clipped rectangle is reported, with its right and top edges exclusive.
    canvasChanged(targetCanvas, static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                  static_cast<LONG>(y + height));
    return GPI_OK;
}
