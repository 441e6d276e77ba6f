// SPDX-License-Identifier: MIT
#include "tools/screen_art.h"

#include <QPainterPath>
#include <cmath>

#include "tools/art_kit.h"

namespace art {

namespace {

void stars(QPainter& p, quint32 seed, int count, const QRectF& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c(area.left() + randomBetween(seed, 0, static_cast<int>(area.width())),
                        area.top() + randomBetween(seed, 0, static_cast<int>(area.height())));
        const int shade = randomBetween(seed, 110, 230);
        p.setBrush(QColor(shade, shade, std::min(255, shade + 20)));
        const qreal r = randomBetween(seed, 0, 9) == 0 ? 1.4 : 0.7;
        p.drawEllipse(c, r, r);
    }
    p.restore();
}

}  // namespace

QImage drawTitle() {
    QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    fillVertical(p, QRectF(0, 0, screenWidth, screenHeight), QColor(10, 14, 44), QColor(30, 44, 92));
    stars(p, 0x717Eu, 90, QRectF(0, 0, screenWidth, screenHeight));

    // The wall, with a gap the ball has just broken.
    const qreal wallLeft = (screenWidth - 12 * 32) / 2.0;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 12; ++column) {
            const bool gone =
                (row == 4 && (column == 3 || column == 4 || column == 9)) || (row == 3 && column == 4);
            if (gone) continue;
            paintBlock(p, QRectF(wallLeft + column * 32, 30 + row * 16, 32, 16), row < 2 ? 2 : 1);
        }
    }
    // The ball on its way back down, with a fading trail.
    const QPointF ball(262, 136);
    for (int k = 6; k >= 1; --k) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 220, 255, 22 * (7 - k)));
        const QPointF c = ball + QPointF(-k * 11, -k * 6.5);
        p.drawEllipse(c, 8 - k * 0.6, 8 - k * 0.6);
    }
    paintBall(p, QRectF(ball.x() - 8, ball.y() - 8, 16, 16), 2);

    // The plate the game writes its name on.
    const QRectF plate(0, pmY(250), screenWidth, 56);
    QLinearGradient bronze(plate.topLeft(), plate.bottomLeft());
    bronze.setColorAt(0.0, QColor(206, 150, 72));
    bronze.setColorAt(0.45, QColor(170, 112, 44));
    bronze.setColorAt(1.0, QColor(128, 78, 26));
    p.fillRect(plate, bronze);
    p.fillRect(QRectF(0, plate.top(), screenWidth, 2), QColor(246, 206, 132));
    p.fillRect(QRectF(0, plate.bottom() - 2, screenWidth, 2), QColor(70, 40, 10));
    p.setPen(QPen(QColor(90, 56, 18), 1));
    p.drawLine(QPointF(138, plate.top() + 10), QPointF(138, plate.bottom() - 10));
    // The game writes its name twice on the plate: in black, then in white 16 pels right and 16
    // up. A black name plate under both lets the black copy vanish and the white one stand out.
    const QRectF namePlate(3, plate.top() + 5, 106, plate.height() - 10);
    p.fillRect(namePlate, Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(246, 206, 132), 1));
    p.drawRect(namePlate.adjusted(-1, -1, 0, 0));
    p.setPen(QPen(QColor(90, 56, 18), 1));
    p.drawRect(namePlate.adjusted(-2, -2, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    drawText(p, QRectF(150, plate.top() + 6, 262, 24), QStringLiteral("a block breaker in five levels"),
             serifFont(18, false), QColor(34, 18, 4), Qt::AlignLeft | Qt::AlignVCenter);
    drawText(p, QRectF(150, plate.top() + 28, 262, 22), QStringLiteral("one round paddle, one ball each"),
             serifFont(15, false), QColor(52, 30, 8), Qt::AlignLeft | Qt::AlignVCenter);

    // How to begin.
    const QColor gold(255, 214, 120);
    const QColor light(200, 210, 240);
    drawText(p, QRectF(0, 228, screenWidth, 30), QStringLiteral("Press Enter or click to start"),
             sansFont(22, true), gold, Qt::AlignHCenter | Qt::AlignVCenter);
    const QFont small = sansFont(14, false);
    const QString lines[] = {
        QStringLiteral("Menu File, New also starts a game"),
        QStringLiteral("Menu Sound turns the beeps on or off"),
        QStringLiteral("Menu Help, General explains every key"),
    };
    for (int i = 0; i < 3; ++i) {
        drawText(p, QRectF(0, 264 + i * 21, screenWidth, 20), lines[i], small, light,
                 Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // The floor and the paddle waiting for the ball.
    p.fillRect(QRectF(40, 400, screenWidth - 80, 2), QColor(90, 110, 170));
    paintPaddle(p, QRectF(194, 366, 32, 32));
    drawArrow(p, QPointF(180, 382), QPointF(150, 382), QColor(120, 200, 230), 3);
    drawArrow(p, QPointF(240, 382), QPointF(270, 382), QColor(120, 200, 230), 3);
    return image;
}

QImage drawEnding() {
    QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ground(14, 18, 44);
    const QColor ribbon(100, 112, 152);
    const QColor secondCopy(128, 128, 128);
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), ground);
    stars(p, 0xE4D1u, 40, QRectF(0, 0, screenWidth, 160));

    // The game writes each line twice, the second copy 16 pels right and 16 up: white, then
    // dark grey after a game; black, then white for the stored high score alone. Under each line a
    // black band where the first copy falls (white stands out on it, black vanishes) and above it
    // a band of the game's dark grey where the second copy falls (that grey vanishes, white reads).
    for (int line : {104, 208}) {
        const qreal base = pmY(line);
        const QRectF first(0, base - 12, screenWidth, 18);
        const QRectF second(0, base - 30, screenWidth, 18);
        p.fillRect(first, Qt::black);
        p.fillRect(second, secondCopy);
        p.fillRect(QRectF(0, second.top() - 1, screenWidth, 1), ribbon);
        p.fillRect(QRectF(0, first.bottom(), screenWidth, 1), ribbon);
    }

    // The trophy.
    const QColor goldLight(252, 220, 120);
    const QColor goldDark(170, 112, 20);
    const QPointF c(210, 62);
    QLinearGradient metal(QPointF(c.x() - 30, 0), QPointF(c.x() + 30, 0));
    metal.setColorAt(0.0, goldDark);
    metal.setColorAt(0.4, goldLight);
    metal.setColorAt(1.0, goldDark);
    QPainterPath cup;
    cup.moveTo(c + QPointF(-30, -40));
    cup.lineTo(c + QPointF(30, -40));
    cup.cubicTo(c + QPointF(30, -4), c + QPointF(14, 10), c + QPointF(6, 14));
    cup.lineTo(c + QPointF(6, 30));
    cup.lineTo(c + QPointF(22, 40));
    cup.lineTo(c + QPointF(-22, 40));
    cup.lineTo(c + QPointF(-6, 30));
    cup.lineTo(c + QPointF(-6, 14));
    cup.cubicTo(c + QPointF(-14, 10), c + QPointF(-30, -4), c + QPointF(-30, -40));
    cup.closeSubpath();
    p.setPen(QPen(QColor(110, 70, 10), 1.5));
    p.setBrush(metal);
    p.drawPath(cup);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(goldDark, 4));
    p.drawArc(QRectF(c.x() - 46, c.y() - 36, 24, 28), 90 * 16, 180 * 16);
    p.drawArc(QRectF(c.x() + 22, c.y() - 36, 24, 28), 270 * 16, 180 * 16);
    paintBall(p, QRectF(c.x() - 8, c.y() - 32, 16, 16), 2);

    drawText(p, QRectF(0, 108, screenWidth, 40), QStringLiteral("Hall of Fame"), serifFont(34, true),
             goldLight, Qt::AlignHCenter | Qt::AlignVCenter);
    drawText(p, QRectF(0, 146, screenWidth, 20),
             QStringLiteral("the best score is kept with its holder's name"), sansFont(13),
             QColor(170, 180, 214), Qt::AlignHCenter | Qt::AlignVCenter);

    // Between the two lines: a row of bricks, broken.
    for (int i = 0; i < 12; ++i) {
        if (i == 2 || i == 7 || i == 8) continue;
        paintBlock(p, QRectF(18 + i * 32, pmY(172), 32, 16), i % 3 == 0 ? 2 : 1);
    }

    drawText(p, QRectF(0, pmY(74), screenWidth, 24),
             QStringLiteral("Press Enter or click to return to the title"), sansFont(16, true),
             QColor(255, 214, 120), Qt::AlignHCenter | Qt::AlignVCenter);
    drawText(p, QRectF(0, pmY(48), screenWidth, 20),
             QStringLiteral("and start again: five levels, one ball each"), sansFont(13),
             QColor(170, 180, 214), Qt::AlignHCenter | Qt::AlignVCenter);
    p.fillRect(QRectF(40, pmY(16), screenWidth - 80, 2), QColor(60, 70, 120));
    return image;
}

}  // namespace art
