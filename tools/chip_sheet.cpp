// SPDX-License-Identifier: MIT
#include "tools/chip_sheet.h"

#include <functional>

#include "tools/art_kit.h"

namespace art {

namespace {

constexpr int chipSize = layout::chipSize;

// Renders a sprite on a clear cell and keeps each pel either fully opaque or clear.
QImage renderSprite(int width, int height, const std::function<void(QPainter&, const QRectF&)>& paint) {
    QImage layer(width, height, QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        paint(painter, QRectF(0, 0, width, height));
    }
    return layer;
}

// Puts a sprite into the sheet: mask cell at (x, y) in Qt's rows, image cell a chip to its right.
void placeSprite(QImage& sheet, int x, int y, const QImage& sprite) {
    for (int row = 0; row < sprite.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(sprite.constScanLine(row));
        for (int column = 0; column < sprite.width(); ++column) {
            const QRgb pel = line[column];
            if (qAlpha(pel) < 128) continue;
            QRgb colour = qRgb(qRed(pel), qGreen(pel), qBlue(pel));
            if (colour == qRgb(255, 255, 255)) colour = qRgb(250, 250, 250);
            sheet.setPixel(x + column, y + row, colour);
            sheet.setPixel(x + chipSize + column, y + row, colour);
        }
    }
}

}  // namespace

QImage drawChipSheet() {
    QImage sheet(chipSheetWidth, chipSheetHeight, QImage::Format_RGB32);
    // Mask columns start white (clear), image columns black (clear).
    for (int cell = 0; cell < chipSheetWidth / chipSize; ++cell) {
        const QRgb clear = cell % 2 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < chipSheetHeight; ++y) {
            for (int x = cell * chipSize; x < (cell + 1) * chipSize; ++x) sheet.setPixel(x, y, clear);
        }
    }
    // The game counts the sheet's rows from the bottom: its y 16..32 are Qt's rows 0..16.
    placeSprite(sheet, 0, 0, renderSprite(32, 32, [](QPainter& p, const QRectF& r) { paintPaddle(p, r); }));
    placeSprite(sheet, 64, 0,
                renderSprite(32, 16, [](QPainter& p, const QRectF& r) { paintBlock(p, r, 1); }));
    placeSprite(sheet, 64, 16,
                renderSprite(32, 16, [](QPainter& p, const QRectF& r) { paintBlock(p, r, 2); }));
    placeSprite(sheet, 128, 0,
                renderSprite(16, 16, [](QPainter& p, const QRectF& r) { paintBall(p, r, 2); }));
    // The life-1 ball's mask lies at 144 and its image at 176: both a chip to the right of
    // the life-2 ball's cells.
    placeSprite(sheet, 144, 0,
                renderSprite(16, 16, [](QPainter& p, const QRectF& r) { paintBall(p, r, 1); }));
    return sheet;
}

}  // namespace art
