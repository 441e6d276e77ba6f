// SPDX-License-Identifier: MIT
#include "tools/art_kit.h"

#include <QFontInfo>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace art {

namespace {

// Draws the paddle, ball and block sprites in one of three looks, and supplies the fonts, text,
// key caps, arrows, gradients and repeatable random numbers that other drawing code builds on.
// setLook() stores the look in one shared variable, which the three sprite painters read at the
// time of the call, so it has to be set before painting starts. Each sprite painter saves the
// painter, sets antialiasing, draws the Standard sprite itself or passes the other looks to a
// helper, and restores. The helpers leave pen and brush changed and rely on that restore.
const char* const sansFamily = "Liberation Sans";
// fontsAvailable() compares both names with what QFontInfo reports, so they have to be spelled as
// the font system spells them.
const char* const serifFamily = "Liberation Serif";

// Sizes are in pixels, not points, so the resolution of the paint device does not change them.
// Without hinting and subpixel antialiasing the glyphs keep their shape and get no coloured
// fringes.
QFont makeFont(const char* family, int pixelSize, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setKerning(true);
    return font;
}

// Shared by the whole program and not stored with a painter: a change affects the next call, not
// what is already painted.
Look theLook = Look::Standard;

// The night set's moonlit sprites and the paper set's inked ones.
// A round bumper lit from the upper left: four shades of its body from the light, a rim and a
// ring groove.
void paintBumper(QPainter& painter, const QPointF& centre, qreal r, const QColor (&shades)[4],
                 const QColor& rim, const QColor& groove) {
    // The light sits up and to the left of the centre. With r = 16 it is shifted by (-5.6, -6.4)
    // and the gradient reaches 20.8 pels; the far edge is about 24.5 away, so it takes the last
    // shade.
    QRadialGradient body(centre + QPointF(-r * 0.35, -r * 0.4), r * 1.3);
    body.setColorAt(0.0, shades[0]);
    body.setColorAt(0.35, shades[1]);
    body.setColorAt(0.8, shades[2]);
    body.setColorAt(1.0, shades[3]);
    painter.setPen(QPen(rim, 1.2));
    painter.setBrush(body);
    // The 1.2 wide rim reaches 0.6 beyond its path, so the smaller radius makes its outer edge end
    // exactly at r.
    painter.drawEllipse(centre, r - 0.6, r - 0.6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(groove, 1.6));
    painter.drawEllipse(centre, r * 0.58, r * 0.58);
}

void paintNightPaddle(QPainter& painter, const QPointF& centre, qreal r) {
    paintBumper(painter, centre, r,
                {QColor(255, 255, 246), QColor(206, 216, 240), QColor(118, 132, 184), QColor(52, 60, 110)},
                QColor(30, 36, 80), QColor(80, 92, 150, 200));
}

// Built without paintBumper() because the hatching has to go on after the body and before the
// ring.
void paintPaperPaddle(QPainter& painter, const QPointF& centre, qreal r) {
    QRadialGradient body(centre + QPointF(-r * 0.35, -r * 0.4), r * 1.3);
    body.setColorAt(0.0, QColor(255, 252, 240));
    body.setColorAt(0.6, QColor(240, 230, 204));
    body.setColorAt(1.0, QColor(196, 180, 150));
    painter.setPen(QPen(QColor(34, 26, 20), 2.0));
    painter.setBrush(body);
    painter.drawEllipse(centre, r - 1.0, r - 1.0);
    // Pencil hatching on the shaded side.
    painter.save();
    // The outline is 2 wide on a radius of r - 1, so r - 2 is its inner edge and the hatching
    // cannot run over the ink.
    QPainterPath disc;
    disc.addEllipse(centre, r - 2.0, r - 2.0);
    painter.setClipPath(disc);
    painter.setPen(QPen(QColor(120, 108, 96), 1.0));
    // The strokes rise at 45 degrees from the bottom edge to the middle height, so the upper half
    // stays bare. With r = 16, k runs from -16 to 28 in 12 strokes; the clip cuts off what lies
    // outside the disc.
    for (qreal k = -r; k < r * 2; k += 4)
        painter.drawLine(QPointF(centre.x() + k, centre.y() + r), QPointF(centre.x() + k + r, centre.y()));
    painter.restore();
    // The restore brought the body gradient back as the brush. Left on, it would fill the ring and
    // cover the hatching inside it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(34, 26, 20), 1.4));
    painter.drawEllipse(centre, r * 0.55, r * 0.55);
}

void paintLookBall(QPainter& painter, const QPointF& centre, qreal r, bool warned) {
    // Three stops from the light each: the night's moon and red warning, the paper's white and
    // red ink.
    struct Stop {
        qreal at;
        QColor colour;
    };
    static const Stop stops[2][2][3] = {
        {{{0.0, QColor(255, 255, 240)}, {0.4, QColor(252, 246, 206)}, {1.0, QColor(190, 180, 130)}},
         {{0.0, QColor(255, 220, 230)}, {0.35, QColor(255, 90, 120)}, {1.0, QColor(130, 10, 40)}}},
        {{{0.0, QColor(255, 255, 250)}, {0.5, QColor(248, 244, 230)}, {1.0, QColor(214, 204, 180)}},
         {{0.0, QColor(255, 190, 170)}, {0.4, QColor(226, 56, 40)}, {1.0, QColor(140, 20, 10)}}},
    };
    // Picks the first index of the table. Any look but Paper takes the night row, so Standard has
    // to be handled before this call.
    const bool paper = theLook == Look::Paper;
    QRadialGradient body(centre + QPointF(-r * 0.3, -r * 0.35), r * 1.25);
    for (const Stop& stop : stops[paper ? 1 : 0][warned ? 1 : 0]) body.setColorAt(stop.at, stop.colour);
    // The paper's ball is inked round.
    if (paper)
        painter.setPen(QPen(QColor(34, 26, 20), 1.2));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    // Inked, the ball's outer edge lies at r; without a pen it ends at r - 0.6, which is 7.4 for a
    // 16 pel ball.
    painter.drawEllipse(centre, r - 0.6, r - 0.6);
}

// Expects the face already trimmed by paintBlock() and antialiasing off. The night look returns
// early; the rest is the paper look.
void paintLookBlock(QPainter& painter, const QRectF& face, int life) {
    const qreal x0 = face.left();
    const qreal y0 = face.top();
    const qreal x1 = face.right();
    const qreal y1 = face.bottom();
    const qreal w = face.width();
    const qreal h = face.height();
    if (theLook == Look::Night) {
        // Moonlit: pale silver bricks; a two-hit block is a lit window, warm gold with a cross.
        QLinearGradient fill(face.topLeft(), face.bottomLeft());
        if (life >= 2) {
            fill.setColorAt(0.0, QColor(255, 236, 160));
            fill.setColorAt(1.0, QColor(222, 170, 60));
        } else {
            fill.setColorAt(0.0, QColor(226, 234, 252));
            fill.setColorAt(1.0, QColor(150, 170, 220));
        }
        painter.fillRect(face, fill);
        painter.setPen(life >= 2 ? QColor(255, 250, 220) : QColor(250, 252, 255));
        // right() and bottom() are the edges just past the face, so the last column and row are at
        // x1 - 1 and y1 - 1. A 31 x 15 face at 0 has them at 30 and 14.
        painter.drawLine(QPointF(x0, y0), QPointF(x1 - 1, y0));
        painter.drawLine(QPointF(x0, y0), QPointF(x0, y1 - 1));
        painter.setPen(life >= 2 ? QColor(110, 70, 10) : QColor(50, 60, 110));
        // The dark edges come after the light ones, so the two corners they share, top right and
        // bottom left, end up dark.
        painter.drawLine(QPointF(x0, y1 - 1), QPointF(x1 - 1, y1 - 1));
        painter.drawLine(QPointF(x1 - 1, y0), QPointF(x1 - 1, y1 - 1));
        if (life >= 2) {
            painter.setPen(QColor(130, 84, 16));
            // On a 31 x 15 face this bar covers rows 2 to 12 and leaves two rows free at either
            // end.
            painter.drawLine(QPointF(x0 + w / 2, y0 + 2), QPointF(x0 + w / 2, y1 - 3));
            painter.drawLine(QPointF(x0 + 3, y0 + h / 2), QPointF(x1 - 4, y0 + h / 2));
        } else {
            painter.setPen(QColor(120, 140, 196));
            painter.drawLine(QPointF(x0 + 2, y0 + h / 2), QPointF(x0 + w - 3, y0 + h / 2));
        }
        return;
    }
    // Paper: a cream index card inked round; a two-hit block is shaded over in pencil.
    painter.fillRect(face, life >= 2 ? QColor(150, 146, 140) : QColor(250, 242, 216));
    if (life >= 2) {
        painter.save();
        // The pencil strokes start left of the face and end right of it, so without the clip they
        // would mark the neighbouring blocks.
        painter.setClipRect(face);
        painter.setPen(QColor(96, 92, 88));
        // Starting a full height to the left lets the first stroke end in the top left corner. On
        // a 31 x 15 face at 0, k runs from -15 to 30 in 16 strokes.
        for (qreal k = x0 - h; k < x1; k += 3) painter.drawLine(QPointF(k, y1 - 1), QPointF(k + h, y0));
        painter.restore();
    } else {
        // Two blue rules and, below, a red margin line. The offsets are fixed pels and do not
        // scale with the block.
        painter.setPen(QColor(150, 180, 220));
        painter.drawLine(QPointF(x0 + 2, y0 + 6), QPointF(x1 - 3, y0 + 6));
        painter.drawLine(QPointF(x0 + 2, y0 + 10), QPointF(x1 - 3, y0 + 10));
        painter.setPen(QColor(220, 110, 100));
        painter.drawLine(QPointF(x0 + 5, y0 + 2), QPointF(x0 + 5, y1 - 3));
    }
    painter.setPen(QColor(34, 26, 20));
    painter.setBrush(Qt::NoBrush);
    // A one-pel outline covers one pel more than the rectangle's size each way, so 30 x 14 just
    // covers a 31 x 15 face. Drawn last, it lies over the shading.
    painter.drawRect(QRectF(x0, y0, w - 1, h - 1));
}

}  // namespace

// Set it before a picture is begun and leave it until the picture is done, as the look is read
// again for each sprite.
void setLook(Look look) {
    theLook = look;
}

Look currentLook() {
    return theLook;
}

// Qt wants the top edge, which is bottom + height in the game's rows. For bottom 20 and height 5
// the top is screenHeight - 25.
QRectF pmRect(qreal left, qreal bottom, qreal width, qreal height) {
    return QRectF(left, pmY(bottom + height), width, height);
}

QFont sansFont(int pixelSize, bool bold) {
    return makeFont(sansFamily, pixelSize, bold);
}

QFont serifFont(int pixelSize, bool bold) {
    return makeFont(serifFamily, pixelSize, bold);
}

// The stretch of 85 narrows the letters to 85 percent of their normal width and leaves their
// height alone.
QFont gameTextFont() {
    QFont font = makeFont(serifFamily, 18, false);
    font.setStretch(85);
    return font;
}

bool fontsAvailable() {
    bool ok = true;
    for (const char* family : {sansFamily, serifFamily}) {
        // A QFont keeps the name it was asked for, while QFontInfo tells which font was really
        // matched, so a substitute shows up here. The size of 16 plays no part in the test.
        const QFontInfo info(makeFont(family, 16, false));
        if (info.family() != QString::fromLatin1(family)) {
            std::fprintf(stderr,
                         "torvan_art: font \"%s\" is missing (got \"%s\"); install fonts-liberation2\n",
                         family, qPrintable(info.family()));
            // The loop goes on after a miss, so one run reports both fonts if both are missing.
            ok = false;
        }
    }
    return ok;
}

void paintPaddle(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre = rect.center();
    // The radius comes from the width alone; in a square rect the disc touches all four sides.
    const qreal r = rect.width() / 2;
    if (theLook != Look::Standard) {
        if (theLook == Look::Night)
            paintNightPaddle(painter, centre, r);
        else
            paintPaperPaddle(painter, centre, r);
        painter.restore();
        return;
    }
    // Dark rim, bright cyan body, and a highlight on the groove.
    paintBumper(painter, centre, r,
                {QColor(214, 250, 255), QColor(70, 200, 230), QColor(16, 110, 150), QColor(8, 52, 80)},
                QColor(6, 36, 56), QColor(10, 70, 100, 200));
    painter.setPen(QPen(QColor(180, 240, 250, 150), 1.0));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. This
    // arc starts at 60 degrees and sweeps 120, over the top to the left side, just inside the
    // groove.
    painter.drawArc(QRectF(centre.x() - r * 0.5, centre.y() - r * 0.5, r, r), 60 * 16, 120 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 252, 255, 230));
    // The glint lies close to the centre of the body's gradient so that both agree on where the
    // light is.
    painter.drawEllipse(centre + QPointF(-r * 0.38, -r * 0.42), r * 0.16, r * 0.11);
    painter.restore();
}

// A life of 1 or less gives the warning colours and 2 or more the plain ones, in each look. The
// value is not drawn in any other way.
void paintBall(QPainter& painter, const QRectF& rect, int life) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre = rect.center();
    const qreal r = rect.width() / 2;
    // A full ball is silver; after a touch of the bottom edge it glows orange as a warning.
    const bool warned = life <= 1;
    if (theLook != Look::Standard) {
        paintLookBall(painter, centre, r, warned);
        painter.restore();
        return;
    }
    QRadialGradient body(centre + QPointF(-r * 0.3, -r * 0.35), r * 1.25);
    if (warned) {
        body.setColorAt(0.0, QColor(255, 236, 180));
        body.setColorAt(0.3, QColor(255, 150, 40));
        body.setColorAt(0.75, QColor(220, 60, 10));
        body.setColorAt(1.0, QColor(110, 20, 0));
    } else {
        body.setColorAt(0.0, QColor(250, 250, 250));
        body.setColorAt(0.35, QColor(214, 222, 232));
        body.setColorAt(0.8, QColor(120, 134, 154));
        body.setColorAt(1.0, QColor(56, 64, 80));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(centre, r - 0.3, r - 0.3);
    painter.restore();
}

// Antialiasing is off so that the one-pel edges and rivets fill whole pels. A 32 x 16 rect gives a
// 31 x 15 face.
void paintBlock(QPainter& painter, const QRectF& rect, int life) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One pel of gap on the right and at the bottom keeps neighbouring blocks apart.
    const QRectF face = rect.adjusted(0, 0, -1, -1);
    const qreal x0 = face.left();
    const qreal y0 = face.top();
    const qreal x1 = face.right();
    const qreal y1 = face.bottom();
    if (theLook != Look::Standard) {
        // Passes the trimmed face, not rect; the helper does not take off the gap itself.
        paintLookBlock(painter, face, life);
        painter.restore();
        return;
    }
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    QColor light;
    QColor dark;
    if (life >= 2) {
        // An armoured block: a steel plate with rivets over the brick.
        fill.setColorAt(0.0, QColor(196, 212, 228));
        fill.setColorAt(0.5, QColor(132, 152, 178));
        fill.setColorAt(1.0, QColor(88, 104, 130));
        light = QColor(236, 244, 250);
        dark = QColor(36, 44, 62);
    } else {
        // A bare brick: warm amber.
        fill.setColorAt(0.0, QColor(255, 214, 110));
        fill.setColorAt(0.5, QColor(240, 160, 40));
        fill.setColorAt(1.0, QColor(196, 104, 20));
        light = QColor(255, 240, 190);
        dark = QColor(96, 44, 6);
    }
    painter.fillRect(face, fill);
    painter.setPen(light);
    painter.drawLine(QPointF(x0, y0), QPointF(x1 - 1, y0));
    painter.drawLine(QPointF(x0, y0), QPointF(x0, y1 - 1));
    painter.setPen(dark);
    painter.drawLine(QPointF(x0, y1 - 1), QPointF(x1 - 1, y1 - 1));
    painter.drawLine(QPointF(x1 - 1, y0), QPointF(x1 - 1, y1 - 1));
    const qreal w = face.width();
    const qreal h = face.height();
    if (life >= 2) {
        const QColor rivet(54, 64, 84);
        const QColor shine(230, 238, 246);
        // On a 31 x 15 face the 2 x 2 rivets start at columns 3 and 25 and at rows 3 and 9. Their
        // top left pel is then painted over with the shine.
        for (qreal rx : {x0 + 3, x0 + w - 6}) {
            for (qreal ry : {y0 + 3, y0 + h - 6}) {
                painter.fillRect(QRectF(rx, ry, 2, 2), rivet);
                painter.fillRect(QRectF(rx, ry, 1, 1), shine);
            }
        }
        painter.setPen(QColor(70, 84, 108));
        // The seam runs from column 8 to 21 on a 31 pel face, which keeps it three columns clear
        // of the rivets.
        painter.drawLine(QPointF(x0 + 8, y0 + h / 2), QPointF(x0 + w - 10, y0 + h / 2));
    } else {
        // The mortar line of a brick, for a little texture.
        painter.setPen(QColor(170, 92, 16));
        // The upright joint stops in the upper half, so the brick below the long joint looks
        // whole.
        painter.drawLine(QPointF(x0 + w / 2, y0 + 2), QPointF(x0 + w / 2, y0 + h / 2 - 1));
        painter.drawLine(QPointF(x0 + 2, y0 + h / 2), QPointF(x0 + w - 3, y0 + h / 2));
    }
    painter.restore();
}

// The text is laid out inside rect and, unless flags hold Qt::TextDontClip, cut off there when it
// is too long, so the caller has to leave enough room.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& colour, int flags) {
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
    painter.restore();
}

// Takes the left end of the baseline, not a top left corner, and does not wrap. The shadow goes
// first so that the text covers it.
void drawShadowText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                    const QColor& colour, const QColor& shadow) {
    painter.save();
    painter.setFont(font);
    painter.setPen(shadow);
    painter.drawText(baseline + QPointF(1, 1), text);
    painter.setPen(colour);
    painter.drawText(baseline, text);
    painter.restore();
}

namespace {

// Used for both measuring and drawing, so the two agree. "Enter" gets 12 pixels and "h" gets 14.
QFont keyCapFont(const QString& label) {
    return sansFont(label.size() > 2 ? 12 : 14, true);
}

}  // namespace

// With an arrow the label is ignored and 10 pels are reserved, the length of the arrow
// drawKeyCap() draws.
qreal keyCapWidth(const QString& label, Arrow arrow) {
    const qreal textWidth =
        arrow == Arrow::None ? QFontMetricsF(keyCapFont(label)).horizontalAdvance(label) : 10;
    // Six pels of margin on either side. An arrow gives 10 + 12 = 22, and narrower labels are
    // raised to 22, so short caps are as wide as they are high.
    return std::max<qreal>(22, textWidth + 12);
}

qreal drawKeyCap(QPainter& painter, const QPointF& topLeft, const QString& label, Arrow arrow) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont font = keyCapFont(label);
    const qreal width = keyCapWidth(label, arrow);
    const QRectF cap(topLeft, QSizeF(width, 22));
    painter.setPen(QPen(QColor(40, 40, 52), 1.2));
    painter.setBrush(QColor(150, 150, 164));
    painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 250));
    // The light top is inset by 1.5 above but by 4 below, so more of the grey base shows under it
    // and the key looks raised.
    painter.drawRoundedRect(cap.adjusted(2, 1.5, -2, -4), 3, 3);
    const QRectF top = cap.adjusted(2, 1.5, -2, -4);
    if (arrow == Arrow::None) {
        painter.setFont(font);
        painter.setPen(QColor(20, 20, 30));
        painter.drawText(top, Qt::AlignCenter, label);
    } else {
        const QPointF c = top.center();
        QPointF from;
        QPointF to;
        switch (arrow) {
            case Arrow::Left:
                from = c + QPointF(5, 0);
                to = c + QPointF(-5, 0);
                break;
            case Arrow::Right:
                from = c + QPointF(-5, 0);
                to = c + QPointF(5, 0);
                break;
            case Arrow::Up:
                from = c + QPointF(0, 5);
                to = c + QPointF(0, -5);
                break;
            // Stands for Down; None was dealt with above and does not get here.
            default:
                from = c + QPointF(0, -5);
                to = c + QPointF(0, 5);
                break;
        }
        drawArrow(painter, from, to, QColor(20, 20, 30), 2);
    }
    painter.restore();
    // Returned so that the caller can place the next item without measuring again.
    return width;
}

void drawArrow(QPainter& painter, const QPointF& a, const QPointF& b, const QColor& colour, qreal width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QLineF line(a, b);
    // The head grows with the line but stays at least 5 long: width 2 gives 5.2 and width 3 gives
    // 7.8.
    const qreal head = std::max<qreal>(5, width * 2.6);
    QLineF back = line;
    // The shaft stops inside the head, as its blunt round end would otherwise stick out at the
    // tip. An arrow shorter than 0.8 of its head is held at length 0 instead of turning round.
    back.setLength(std::max<qreal>(0, line.length() - head * 0.8));
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(back);
    QLineF unit = line.unitVector();
    const QPointF dir(unit.dx(), unit.dy());
    // The direction turned by a right angle, used to spread the head's two back corners. It comes
    // from the line, so a and b have to differ.
    const QPointF normal(-dir.y(), dir.x());
    QPainterPath tip;
    tip.moveTo(b);
    // The corners lie 0.55 of the head's length to either side, which makes the base slightly
    // wider than the head is long.
    tip.lineTo(b - dir * head + normal * head * 0.55);
    tip.lineTo(b - dir * head - normal * head * 0.55);
    tip.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(tip);
    painter.restore();
}

// The gradient line runs down the left edge, so the colour changes with y and is the same across a
// row.
void fillVertical(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

// The caller owns the state, so equal seeds give equal sequences. Zero would stay zero under the
// shifts and is replaced first.
quint32 nextRandom(quint32& state) {
    // xorshift32: tiny and the same everywhere.
    if (state == 0) state = 0x9E3779B9u;
    // The order and sizes of the three shifts define the sequence; changing one changes the art
    // that uses it. A state of 1 becomes 270369.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

int randomBetween(quint32& state, int low, int high) {
    // An empty or one-value range returns low and does not advance the state.
    if (high <= low) return low;
    // The remainder runs from 0 to high - low, so both ends can come up. For 1 to 3, the number
    // 270369 leaves 0 and gives 1.
    return low + static_cast<int>(nextRandom(state) % static_cast<quint32>(high - low + 1));
}

}  // namespace art
