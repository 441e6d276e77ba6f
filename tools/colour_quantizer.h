// SPDX-License-Identifier: MIT
// Reduces a picture to an indexed one of at most a given number of colours.
#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

class ColourQuantizer {
public:
    // An indexed image (Format_Indexed8) of at most maxColours colours (2 to 256). A picture
    // with few enough colours keeps them exactly. Each reserved colour gets an entry of its own
    // that only pels of exactly that colour use; the others share median-cut entries.
    static QImage reduce(const QImage& image, int maxColours, const QList<QRgb>& reserved = {});

private:
    struct Entry {
        QRgb colour;
        qint64 count;
    };
    static QList<QRgb> medianCut(QList<Entry> colours, int boxes);
};
