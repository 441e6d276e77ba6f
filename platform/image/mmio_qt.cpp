// SPDX-License-Identifier: MIT
// Pictures in other formats than the bitmap file (PNG, JPEG, GIF, ...) through Qt's image reader.
// Needs no application object.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>

#include "mmio_image.h"
#include "platform/trace.h"

namespace platform_mmio {

namespace {

// Qt's own cap on one decoded image, in MiB: room for the largest allowed picture as 32 bits.
constexpr int qtAllocationLimitMiB = 512;

// Raster formats only. Bitmap files are the own reader's (what it refuses Qt gets no second try at);
// vector pictures need Qt's font services, which a process without a GUI application lacks.
bool acceptedFormat(const QByteArray& format) {
    static const char* const formats[] = {"png", "jpeg", "jpg", "gif", "pbm", "pgm",
                                          "ppm", "xbm",  "xpm", "ico", "cur"};
    for (const char* accepted : formats) {
        if (format == accepted) return true;
    }
    return false;
}

}  // namespace

bool otherImageRecognised(int descriptor) {
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        return false;
    const bool recognised = acceptedFormat(QImageReader::imageFormat(&file));
    file.seek(0);
    return recognised;
}

bool readOtherImage(int descriptor, TranslatedImage& image) {
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        return false;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!acceptedFormat(reader.format())) return false;
    reader.setAllocationLimit(qtAllocationLimitMiB);
    const QSize declared = reader.size();
    if (declared.isValid() && !sizeAllowed(declared.width(), declared.height())) {
        trace("mmioOpen: picture too large\n");
        return false;
    }
    QImage picture = reader.read();
    if (picture.isNull() || !sizeAllowed(picture.width(), picture.height())) {
        trace("mmioOpen: picture could not be read\n");
        return false;
    }
    picture.convertTo(QImage::Format_BGR888);
    if (picture.isNull()) return false;

    const uint32_t width = static_cast<uint32_t>(picture.width());
    const uint32_t height = static_cast<uint32_t>(picture.height());
    const size_t row = rowBytes(width, 24);
    if (!image.rows.allocate(row * height)) {
        trace("mmioOpen: no memory for the pels of a picture\n");
        return false;
    }
    initTranslatedHeader(image, width, height, 24);
    // Qt keeps the top row first; the translated rows start at the bottom.
    // Only the pels: Qt's row padding holds whatever it holds.
    const size_t copy = std::min<size_t>(size_t{width} * 3, static_cast<size_t>(picture.bytesPerLine()));
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(image.rows.data() + static_cast<size_t>(height - 1 - y) * row, picture.constScanLine(y),
                    copy);
    }
    image.delivered = row * height;
    return true;
}

}  // namespace platform_mmio
