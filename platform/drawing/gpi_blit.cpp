// Block transfers between presentation spaces: unscaled, clipped to both pictures, copy, OR and AND.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/trace.h"
#include "gpi_state.h"

using namespace platform_gpi;

namespace {

enum class Operation { Copy, Or, And };

void transferRow(QRgb* to, const QRgb* from, int64_t count, Operation operation) {
    switch (operation) {
        case Operation::Copy:
            std::memcpy(to, from, static_cast<size_t>(count) * sizeof(QRgb));
            break;
        case Operation::Or:
            for (int64_t i = 0; i < count; ++i) to[i] |= from[i];
            break;
        case Operation::And:
            for (int64_t i = 0; i < count; ++i) to[i] &= from[i];
            break;
    }
}

}  // namespace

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
    auto clipLow = [](int64_t& a, int64_t& b, int64_t& extent) {
        const int64_t cut = std::max<int64_t>({0, -a, -b});
        a += cut;
        b += cut;
        extent -= cut;
    };
    clipLow(x, sourceX, width);
    clipLow(y, sourceY, height);
    width = std::min({width, targetWidth - x, sourceWidth - sourceX});
    height = std::min({height, targetHeight - y, sourceHeight - sourceY});
    if (width <= 0 || height <= 0) return GPI_OK;

    // Rows of the same picture may overlap: take the source rows first.
    std::vector<QRgb> copy;
    const bool samePicture = &targetImage == &sourceImage;
    if (samePicture) {
        copy.resize(static_cast<size_t>(width * height));
        for (int64_t row = 0; row < height; ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(
                sourceImage.constScanLine(static_cast<int>(sourceHeight - 1 - (sourceY + row))));
            std::memcpy(&copy[static_cast<size_t>(row * width)], line + sourceX,
                        static_cast<size_t>(width) * sizeof(QRgb));
        }
    }
    uchar* targetBits = targetImage.bits();
    const qsizetype targetStride = targetImage.bytesPerLine();
    for (int64_t row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(targetBits + (targetHeight - 1 - (y + row)) * targetStride) + x;
        const QRgb* pels = samePicture ? &copy[static_cast<size_t>(row * width)]
                                       : reinterpret_cast<const QRgb*>(sourceImage.constScanLine(
                                             static_cast<int>(sourceHeight - 1 - (sourceY + row)))) +
                                             sourceX;
        transferRow(line, pels, width, operation);
    }
    canvasChanged(targetCanvas, static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                  static_cast<LONG>(y + height));
    return GPI_OK;
}
