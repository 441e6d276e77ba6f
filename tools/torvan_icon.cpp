// SPDX-License-Identifier: MIT
// torvan_icon: renders an SVG icon into a square PNG.
//   torvan_icon INPUT.svg OUTPUT.png SIZE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

// Turns one SVG into one PNG: checks the arguments, loads the drawing, renders it over a clear
// square canvas and saves it. Wrong usage exits with 2, a failed read or write with 1.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: torvan_icon INPUT.svg OUTPUT.png SIZE\n");
        return 2;
    }
    // atoi gives 0 for text that is no number, which the lower bound then refuses.
    const int size = std::atoi(argv[3]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "torvan_icon: size must lie between 16 and 1024\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "torvan_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "torvan_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
