// SPDX-License-Identifier: MIT
#include "tools/background_art.h"

#include <QPainterPath>
#include <cmath>

#include "tools/art_kit.h"

namespace art {

namespace {

// Builds a full-screen picture for a level type. drawBackground picks one function by type, and
// each works from back to front: a pattern over the whole screen, the panel and emblem column
// blacked out, the play area filled and decorated, then a word and an emblem. For Night and Paper
// the outer wall is painted anew at the end, clipped so that the rest stays. Patterns are grey;
// colour comes from the paddle and ball sprites, which follow the look, so that must be set before
// the call. Random details start from fixed seeds and repeat exactly.
const QRectF playArea = pmRect(playLeft, playBottom, playWidth, playHeight);
// The panel with a margin of 4 pels at the left, right and bottom, and 10 at the top.
const QRectF panelArea = pmRect(panelLeft - 4, panelBottom - 4, panelWidth + 8, panelHeight + 14);
// The free column above the status panel holds the level's word and emblem.
const QRectF emblemArea = pmRect(panelLeft - 4, 152, panelWidth + 12, 248);

QColor grey(int v) {
    return QColor(v, v, v);
}

// Mortar covers the screen first and each brick is laid 1 pel in on every side, which leaves
// joints 2 wide. Odd rows start half a brick further left, at -14 for a brickW of 28, so no gap
// opens at the screen's edge. Both sizes must be positive, as the loops advance by them.
void brickWall(QPainter& p, int brickW, int brickH, int face, int mortar) {
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), grey(mortar));
    for (int row = 0; row * brickH < screenHeight; ++row) {
        const int shift = (row % 2) * brickW / 2;
        for (int x = -shift; x < screenWidth; x += brickW) {
            const QRectF brick(x + 1, row * brickH + 1, brickW - 2, brickH - 2);
            p.fillRect(brick, grey(face));
            p.fillRect(QRectF(brick.left(), brick.top(), brick.width(), 1), grey(std::min(255, face + 50)));
        }
    }
}

void diamondTiles(QPainter& p, int size, int face, int edge) {
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), grey(face));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(grey(edge), 1.5));
    // Lines run at 45 degrees, so one that starts a whole screen height to the left just reaches
    // the picture at its far edge; starting at 0 would leave two corners bare. A size of 24 gives
    // diamonds 24 wide and 24 high.
    for (int k = -screenHeight; k < screenWidth + screenHeight; k += size) {
        p.drawLine(QPointF(k, 0), QPointF(k + screenHeight, screenHeight));
        p.drawLine(QPointF(k, screenHeight), QPointF(k + screenHeight, 0));
    }
}

void waves(QPainter& p, int spacing, int back, int line) {
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), grey(back));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(grey(line), 3));
    // One wave is 2 * pi * 14, about 88 pels, long and swings 6 each way; extra rows above and
    // below the screen keep its edges from showing a gap. The curves are open paths, so the
    // painter must have no brush here, or drawPath would fill them.
    for (int y = -spacing; y < screenHeight + spacing; y += spacing) {
        QPainterPath path;
        path.moveTo(0, y);
        for (int x = 0; x <= screenWidth; x += 4) path.lineTo(x, y + 6 * std::sin(x / 14.0));
        p.drawPath(path);
    }
}

void verticalStripes(QPainter& p, int width, int a, int b) {
    for (int x = 0; x < screenWidth; x += width) {
        p.fillRect(QRectF(x, 0, width, screenHeight), grey((x / width) % 2 == 0 ? a : b));
    }
}

void emblemWord(QPainter& p, const QString& word) {
    drawText(p, QRectF(emblemArea.left(), emblemArea.top() + 6, emblemArea.width(), 44), word,
             sansFont(34, true), grey(255), Qt::AlignHCenter | Qt::AlignTop);
}

QPointF emblemCentre() {
    // The word's box ends 50 below the top of the column and no emblem's shape reaches more than
    // 56 above this point, so the two stay apart.
    return QPointF(emblemArea.center().x(), emblemArea.top() + 140);
}

void darkPanel(QPainter& p) {
    p.fillRect(panelArea, grey(0));
    p.fillRect(emblemArea, grey(0));
}

// Level type 0: the sliding paddle. A brick hall with a track along the bottom.
void slidingPaddle(QPainter& p) {
    brickWall(p, 28, 14, 150, 40);
    darkPanel(p);
    p.fillRect(playArea, grey(34));
    p.setPen(grey(70));
    // The grid keeps clear of the track, which is 34 high: upright lines stop 40 above the floor
    // and the first level line lies at 48.
    for (int x = 32; x < playWidth; x += 32)
        p.drawLine(QPointF(playLeft + x, playArea.top()), QPointF(playLeft + x, playArea.bottom() - 40));
    for (int y = 48; y < playHeight; y += 32)
        p.drawLine(QPointF(playLeft, pmY(playBottom + y)), QPointF(playArea.right(), pmY(playBottom + y)));
    // The track the paddle slides on.
    const QRectF track = pmRect(playLeft, playBottom, playWidth, 34);
    p.fillRect(track, grey(60));
    p.fillRect(QRectF(track.left(), track.top(), track.width(), 2), grey(150));
    p.fillRect(QRectF(track.left(), track.bottom() - 3, track.width(), 2), grey(110));

    emblemWord(p, QStringLiteral("SLIDE"));
    const QPointF c = emblemCentre();
    paintPaddle(p, QRectF(c.x() - 24, c.y() - 24, 48, 48));
    drawArrow(p, c + QPointF(-30, 0), c + QPointF(-58, 0), grey(255), 5);
    drawArrow(p, c + QPointF(30, 0), c + QPointF(58, 0), grey(255), 5);
    p.fillRect(QRectF(c.x() - 60, c.y() + 28, 120, 4), grey(200));
}

// Level type 1: the roaming paddle. A compass rose; the paddle may go anywhere.
void roamingPaddle(QPainter& p) {
    diamondTiles(p, 24, 120, 30);
    darkPanel(p);
    p.fillRect(playArea, grey(30));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Dotted grid: every place is a place the paddle can reach.
    for (int y = 16; y < playHeight; y += 32) {
        for (int x = 16; x < playWidth; x += 32)
            p.fillRect(QRectF(playLeft + x - 1, pmY(playBottom + y) - 1, 2, 2), grey(110));
    }
    const QPointF rose(playArea.center().x(), pmY(playBottom + 130));
    p.setPen(QPen(grey(72), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rose, 90, 90);
    p.drawEllipse(rose, 60, 60);
    QPainterPath star;
    // Eight rays start straight up, since Qt's y grows downwards, and go clockwise. Even ones are
    // 104 long and odd ones 40, with a notch at radius 18 half way to the next: i = 0 gives (0,
    // -104) and i = 2 gives (104, 0). The outline therefore has 16 corners.
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4 - M_PI / 2;
        const double radius = i % 2 == 0 ? 104 : 40;
        const QPointF point = rose + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        const double side = angle + M_PI / 8;
        const QPointF between = rose + QPointF(18 * std::cos(side), 18 * std::sin(side));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
        star.lineTo(between);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(grey(64));
    p.drawPath(star);

    emblemWord(p, QStringLiteral("ROAM"));
    const QPointF c = emblemCentre();
    paintPaddle(p, QRectF(c.x() - 18, c.y() - 18, 36, 36));
    for (const QPointF& d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
        drawArrow(p, c + d * 24, c + d * 56, grey(255), 5);
    }
}

// Level type 2: the hopping paddle. Springs along the floor and the arcs of hops.
void hoppingPaddle(QPainter& p) {
    waves(p, 22, 40, 150);
    darkPanel(p);
    p.fillRect(playArea, grey(28));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Hop arcs: the paddle rises fast from the floor and falls back under gravity.
    p.setPen(QPen(grey(80), 2, Qt::DashLine));
    // Must stay empty to the end of this function: arcs, coils, spring and hop are all open paths
    // that drawPath would otherwise fill. paintPaddle changes the brush but puts it back.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        const qreal x0 = playLeft + 8 + i * 64;
        QPainterPath arc;
        arc.moveTo(x0, pmY(playBottom + 16));
        // A quadratic curve rises only half way to its control point, so 2 * 160 puts the top 160
        // above the start, 176 above the floor. Each arc is 64 wide and begins where the last one
        // ended.
        arc.quadTo(x0 + 32, pmY(playBottom + 16 + 2 * 160), x0 + 64, pmY(playBottom + 16));
        p.drawPath(arc);
    }
    // Springs on the floor.
    p.setPen(QPen(grey(120), 2));
    for (int i = 0; i < 8; ++i) {
        const qreal cx = playLeft + 16 + i * 32;
        QPainterPath coil;
        coil.moveTo(cx - 8, pmY(playBottom));
        for (int k = 1; k <= 6; ++k) coil.lineTo(cx + (k % 2 == 0 ? -8 : 8), pmY(playBottom + k * 3));
        p.drawPath(coil);
    }

    emblemWord(p, QStringLiteral("HOP"));
    const QPointF c = emblemCentre();
    p.setPen(QPen(grey(255), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath spring;
    spring.moveTo(c + QPointF(-22, 50));
    // Seven steps of 6 take the coil from 50 up to 8 below the centre, just under the paddle,
    // whose lower edge is at 4.
    for (int k = 1; k <= 7; ++k) spring.lineTo(c + QPointF(k % 2 == 0 ? -22 : 22, 50 - k * 6));
    p.drawPath(spring);
    paintPaddle(p, QRectF(c.x() - 20, c.y() - 36, 40, 40));
    QPainterPath hop;
    hop.moveTo(c + QPointF(-56, 40));
    hop.quadTo(c + QPointF(-44, -80), c + QPointF(-28, -30));
    p.setPen(QPen(grey(255), 3, Qt::DashLine));
    p.drawPath(hop);
}

// Level type 3: the falling ball. Rain falls and rings of pull gather at the floor.
void fallingBall(QPainter& p) {
    verticalStripes(p, 10, 130, 60);
    darkPanel(p);
    p.fillRect(playArea, grey(26));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Keeps the rings, whose centre lies below the floor, inside the play area. It has to be
    // switched off again before the emblem, which stands outside it.
    p.setClipRect(playArea);
    quint32 seed = 0x3A17u;
    p.setPen(QPen(grey(84), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Each drop takes three numbers in a fixed order; a changed range, order or count of them
    // shifts every drop that follows.
    for (int i = 0; i < 70; ++i) {
        const int x = playLeft + randomBetween(seed, 4, playWidth - 4);
        const int y = randomBetween(seed, 40, playHeight - 10);
        const int length = randomBetween(seed, 8, 26);
        p.drawLine(QPointF(x, pmY(playBottom + y)), QPointF(x, pmY(playBottom + y - length)));
    }
    const QPointF well(playArea.center().x(), playArea.bottom() + 40);
    p.setBrush(Qt::NoBrush);
    // The centre is 40 below the floor and a ring is 0.8 r high, so r = 40 rises only 32 and stays
    // hidden, while r = 72 shows 17.6 above the floor. The grey falls from 86 at r = 40 to 46 at r
    // = 200, so the rings fade outwards.
    for (int r = 40; r <= 200; r += 32) {
        p.setPen(QPen(grey(96 - r / 4), 2));
        p.drawEllipse(well, r, r * 0.8);
    }
    p.setClipping(false);

    emblemWord(p, QStringLiteral("FALL"));
    const QPointF c = emblemCentre();
    paintBall(p, QRectF(c.x() - 16, c.y() - 46, 32, 32), 2);
    drawArrow(p, c + QPointF(0, -6), c + QPointF(0, 44), grey(255), 6);
    p.setPen(QPen(grey(200), 2));
    for (int k = 0; k < 3; ++k)
        p.drawLine(c + QPointF(-44 + k * 4, -40 + k * 30), c + QPointF(-44 + k * 4, -20 + k * 30));
    for (int k = 0; k < 3; ++k)
        p.drawLine(c + QPointF(40 - k * 4, -40 + k * 30), c + QPointF(40 - k * 4, -20 + k * 30));
}

// Level type 4: the fast ball. Streaks race across; black and white only.
void fastBall(QPainter& p) {
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Chevrons around the play area point the way the ball races.
    p.setPen(QPen(Qt::white, 3));
    for (int y = 8; y < screenHeight; y += 24) {
        for (int x = 4; x < screenWidth; x += 20) {
            p.drawLine(QPointF(x, y), QPointF(x + 7, y + 7));
            p.drawLine(QPointF(x + 7, y + 7), QPointF(x, y + 14));
        }
    }
    darkPanel(p);
    p.fillRect(playArea, Qt::black);
    quint32 seed = 0x4F45u;
    p.setPen(QPen(Qt::white, 1));
    for (int i = 0; i < 46; ++i) {
        const int x = playLeft + randomBetween(seed, -40, playWidth);
        const int y = playBottom + randomBetween(seed, 20, playHeight - 8);
        const int length = randomBetween(seed, 20, 70);
        // Streaks climb one pel in three, so one of length 60 rises 20. The right end is held at
        // the last column of the play area to keep it off the wall there.
        p.drawLine(QPointF(x, pmY(y)),
                   QPointF(std::min<int>(x + length, playLeft + playWidth - 1), pmY(y + length / 3)));
    }
    // A sparse checker keeps the play area from looking empty without crowding the ball.
    for (int y = 0; y < playHeight; y += 8) {
        // Every other row starts 4 pels further in: 0 for y = 0, 4 for y = 8, 0 again for y = 16.
        for (int x = (y / 8) % 2 * 4; x < playWidth; x += 8)
            p.fillRect(QRectF(playLeft + x, pmY(playBottom + y), 1, 1), Qt::white);
    }

    emblemWord(p, QStringLiteral("FAST"));
    const QPointF c = emblemCentre();
    QPainterPath bolt;
    bolt.moveTo(c + QPointF(12, -56));
    bolt.lineTo(c + QPointF(-26, 6));
    bolt.lineTo(c + QPointF(-2, 6));
    bolt.lineTo(c + QPointF(-14, 56));
    bolt.lineTo(c + QPointF(28, -10));
    bolt.lineTo(c + QPointF(4, -10));
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bolt);
    p.setPen(QPen(Qt::white, 3));
    for (int k = 0; k < 3; ++k) {
        // The three speed lines start level and get shorter downwards: 24, 20 and 16 pels.
        const qreal y = c.y() - 30 + k * 24;
        p.drawLine(QPointF(c.x() - 58, y), QPointF(c.x() - 34 - k * 4, y));
    }
}

// The wall around the play area and the panel: everything but those and the emblem's column.
QPainterPath wallRegion() {
    QPainterPath all;
    all.addRect(QRectF(0, 0, screenWidth, screenHeight));
    QPainterPath kept;
    kept.addRect(playArea);
    kept.addRect(panelArea);
    kept.addRect(emblemArea);
    return all.subtracted(kept);
}

// The night set's wall: a sky full of stars, brighter ones with a glint.
void starryWall(QPainter& p, int levelType) {
    // Covers the level's own wall, while the clip preserves the play area, panel and emblem
    // already painted. The save and restore keep that clip from outliving the function.
    p.save();
    p.setClipPath(wallRegion());
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), grey(0));
    p.setRenderHint(QPainter::Antialiasing, false);
    quint32 seed = 0x57A2u + static_cast<quint32>(levelType);
    for (int i = 0; i < 260; ++i) {
        const int x = randomBetween(seed, 0, screenWidth - 1);
        const int y = randomBetween(seed, 0, screenHeight - 1);
        // One star in twelve or so, kind 0, is a cross 5 pels across; 1 to 3 are 2 by 2, the rest
        // single pels. Kinds up to 6 are white, 7 and above dimmer. All three numbers are taken
        // before the branch, so every star uses up the same amount of the sequence.
        const int kind = randomBetween(seed, 0, 11);
        if (kind == 0) {
            p.fillRect(QRectF(x - 2, y, 5, 1), grey(255));
            p.fillRect(QRectF(x, y - 2, 1, 5), grey(255));
        } else {
            p.fillRect(QRectF(x, y, kind < 4 ? 2 : 1, kind < 4 ? 2 : 1), grey(kind < 7 ? 255 : 170));
        }
    }
    p.restore();
}

// The paper set's wall: pencil shading, hatched one way and crossed the other.
void hatchedWall(QPainter& p, int levelType) {
    p.save();
    p.setClipPath(wallRegion());
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), grey(150));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(grey(40), 1));
    // Types 0, 1 and 2 get a spacing of 5, 6 and 7, and type 3 is back at 5. The white cross
    // strokes lie twice as far apart.
    const int spacing = 5 + levelType % 3;
    for (int k = -screenHeight; k < screenWidth; k += spacing)
        p.drawLine(QPointF(k, screenHeight), QPointF(k + screenHeight, 0));
    p.setPen(QPen(grey(255), 1));
    for (int k = 0; k < screenWidth + screenHeight; k += spacing * 2)
        p.drawLine(QPointF(k, 0), QPointF(k - screenHeight, screenHeight));
    p.restore();
}

}  // namespace

QImage drawBackground(int levelType) {
    QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::black);
    QPainter painter(&image);
    switch (levelType) {
        case 0:
            slidingPaddle(painter);
            break;
        case 1:
            roamingPaddle(painter);
            break;
        case 2:
            hoppingPaddle(painter);
            break;
        case 3:
            fallingBall(painter);
            break;
        // Type 4 lands here, and so does any number outside 0 to 4.
        default:
            fastBall(painter);
            break;
    }
    // Has to follow the switch, since the level functions paint over the whole screen and would
    // wipe out the new wall. With the Standard look neither line does anything and the level's own
    // pattern stays.
    if (currentLook() == Look::Night) starryWall(painter, levelType);
    if (currentLook() == Look::Paper) hatchedWall(painter, levelType);
    return image;
}

}  // namespace art
