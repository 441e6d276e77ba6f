// SPDX-License-Identifier: MIT
// Comparing what a window shows with the client's picture: the picture blown up pel by pel, and
// where two images differ, for the message of a failed check; a client that only validates.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstring>
#include <string>

#include "platform/win.h"

namespace shown_pels {

// The game's client size.
constexpr LONG clientWidth = 420;
constexpr LONG clientHeight = 416;

// A client procedure for pictures drawn outside painting: a repaint only validates.
inline MRESULT paintingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, nullptr));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The 1x picture with each pel repeated factor x factor times.
inline QImage blockScaled(const QImage& picture, int factor) {
    QImage scaled(picture.width() * factor, picture.height() * factor, QImage::Format_RGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y / factor));
        auto* to = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x) to[x] = from[x / factor];
    }
    return scaled;
}

// Where two equally sized RGB32 images differ: the count and the first place.
struct Difference {
    int count = 0;
    int x = -1, y = -1;
    QRgb expected = 0, actual = 0;
};

inline Difference compare(const QImage& expected, const QImage& actual) {
    Difference d;
    for (int y = 0; y < expected.height(); ++y) {
        const uchar* e = expected.constScanLine(y);
        const uchar* a = actual.constScanLine(y);
        if (std::memcmp(e, a, static_cast<size_t>(expected.width()) * 4) == 0) continue;
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb ep = expected.pixel(x, y), ap = actual.pixel(x, y);
            if (ep == ap) continue;
            if (d.count++ == 0) {
                d.x = x;
                d.y = y;
                d.expected = ep;
                d.actual = ap;
            }
        }
    }
    return d;
}

inline std::string describe(const Difference& d) {
    return std::to_string(d.count) + " device pixels differ, first at (" + std::to_string(d.x) + ", " +
           std::to_string(d.y) + "): expected " + QByteArray::number(d.expected, 16).toStdString() +
           ", shown " + QByteArray::number(d.actual, 16).toStdString();
}

}  // namespace shown_pels
