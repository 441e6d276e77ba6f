// SPDX-License-Identifier: MIT
#include "tools/screen_art.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>
#include <initializer_list>

#include "tools/art_kit.h"

namespace art {

namespace {

// Scatters count dots at whole-pixel offsets from the area's top left corner. The paper look
// passes a count of 0, and then nothing is drawn.
void stars(QPainter& p, quint32 seed, int count, const QRectF& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c(area.left() + randomBetween(seed, 0, static_cast<int>(area.width())),
                        area.top() + randomBetween(seed, 0, static_cast<int>(area.height())));
        const int shade = randomBetween(seed, 110, 230);
        // Blue runs 20 above red and green for a cold tint. The brightest shade, 230, gives 250,
        // so the cap at 255 would matter only if the range were raised beyond 235.
        p.setBrush(QColor(shade, shade, std::min(255, shade + 20)));
        const qreal r = randomBetween(seed, 0, 9) == 0 ? 1.4 : 0.7;
        p.drawEllipse(c, r, r);
    }
    p.restore();
}

// The colours of a title: the default set's, a night sky's, a sheet of paper's.
struct TitleLook {
    // titleLook() fills these fields by position, so a field added or moved here has to be added
    // or moved in each of its three rows too.
    QColor skyTop, skyBottom;
    int starCount;
    QColor plateTop, plateMiddle, plateBottom, plateLight, plateShadow;
    QColor tagline, taglineSoft;
    QColor gold, light, floor, arrows;
    void (*decor)(QPainter&);  // drawn over the sky before the wall; none for the default
};

// A crescent moon with a soft halo, high on the right.
void moon(QPainter& p, const QPointF& c, qreal r, const QColor& sky) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The halo fades to full transparency at 2.6 r, the radius of the ellipse it fills, so no rim
    // shows. Change both factors together.
    QRadialGradient halo(c, r * 2.6);
    halo.setColorAt(0.0, QColor(190, 205, 255, 90));
    halo.setColorAt(1.0, QColor(190, 205, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, r * 2.6, r * 2.6);
    p.setBrush(QColor(246, 242, 218));
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(206, 204, 186));
    p.drawEllipse(c + QPointF(-r * 0.3, r * 0.2), r * 0.16, r * 0.16);
    p.drawEllipse(c + QPointF(r * 0.25, -r * 0.35), r * 0.1, r * 0.1);
    // The crescent is what remains after a disc in the sky's colour covers the upper right of the
    // full moon. The disc also reaches past the moon's edge over the halo, so the colour passed in
    // should match the backdrop there.
    p.setBrush(sky);
    p.drawEllipse(c + QPointF(r * 0.55, -r * 0.25), r * 0.86, r * 0.86);
    p.restore();
}

// Far hills against the sky along the lower edge.
void hills(QPainter& p, qreal base, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath ridge;
    ridge.moveTo(0, screenHeight);
    ridge.lineTo(0, base);
    // Two sine waves of different length keep the ridge from looking regular. Together they swing
    // 13 either way around base - 10, so a base of 412 puts the crest between 389 and 415.
    for (int x = 0; x <= screenWidth; x += 6)
        ridge.lineTo(x, base - 10 - 8 * std::sin(x / 37.0) - 5 * std::sin(x / 13.0 + 1));
    // Closing the outline through both bottom corners makes the fill cover everything below the
    // ridge, even if the last step of 6 stops short of the right edge.
    ridge.lineTo(screenWidth, screenHeight);
    ridge.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(ridge);
    p.restore();
}

// The moon's disc spans y 116 to 164, just below the title's wall, which ends at 110. Its halo
// reaches higher, but the wall is painted later and hides that part.
void nightTitleDecor(QPainter& p) {
    moon(p, QPointF(372, 140), 24, QColor(16, 24, 66));
    hills(p, 412, QColor(8, 10, 30));
}

// Ruled lines and a margin, as on a page of a notebook.
void ruledPaper(QPainter& p, int top, int spacing) {
    p.save();
    // Without antialiasing a line at whole coordinates fills exactly one row or column of pixels;
    // with it the rules would blur over two.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(196, 208, 226));
    // The title's values, 24 and 21, put rules at 24, 45, 66 and so on. The spacing must be above
    // 0 or the loop would not end.
    for (int y = top; y < screenHeight; y += spacing) p.drawLine(0, y, screenWidth, y);
    p.setPen(QColor(226, 150, 150));
    p.drawLine(28, 0, 28, screenHeight);
    p.drawLine(30, 0, 30, screenHeight);
    p.restore();
}

// Pencil specks of the paper's grain.
void paperGrain(QPainter& p, quint32 seed) {
    p.save();
    for (int i = 0; i < 900; ++i) {
        const int x = randomBetween(seed, 0, screenWidth - 1);
        const int y = randomBetween(seed, 0, screenHeight - 1);
        const int shade = randomBetween(seed, 200, 228);
        // Taking less from green than from blue gives a warm grey: shade 200 becomes 200, 194,
        // 178.
        p.fillRect(QRectF(x, y, 1, 1), QColor(shade, shade - 6, shade - 22));
    }
    p.restore();
}

// The grain goes down first so that the specks do not break up the ruled lines. The ending's paper
// decor keeps the same order.
void paperTitleDecor(QPainter& p) {
    paperGrain(p, 0x9A9Eu);
    ruledPaper(p, 24, 21);
}

// The numeric value of currentLook() picks the row, so the rows must stand in the order of the
// Look values: default, night, paper. Nothing checks the index, so a new look needs a row here and
// in endingLook(). The table is built on the first call and the reference stays valid afterwards.
const TitleLook& titleLook() {
    static const TitleLook looks[] = {
        {QColor(10, 14, 44), QColor(30, 44, 92), 90, QColor(206, 150, 72), QColor(170, 112, 44),
         QColor(128, 78, 26), QColor(246, 206, 132), QColor(70, 40, 10), QColor(34, 18, 4), QColor(52, 30, 8),
         QColor(255, 214, 120), QColor(200, 210, 240), QColor(90, 110, 170), QColor(120, 200, 230), nullptr},
        {QColor(2, 4, 20), QColor(16, 24, 66), 160, QColor(40, 52, 108), QColor(22, 30, 70),
         QColor(10, 14, 40), QColor(190, 204, 240), QColor(4, 6, 20), QColor(226, 232, 252),
         QColor(176, 188, 226), QColor(250, 236, 170), QColor(186, 198, 236), QColor(70, 84, 140),
         QColor(200, 214, 255), nightTitleDecor},
        {QColor(248, 243, 226), QColor(236, 226, 200), 0, QColor(64, 52, 42), QColor(46, 36, 28),
         QColor(30, 22, 16), QColor(120, 100, 80), QColor(20, 14, 10), QColor(244, 234, 210),
         QColor(214, 200, 172), QColor(150, 36, 28), QColor(52, 42, 34), QColor(52, 42, 34),
         QColor(40, 70, 150), paperTitleDecor},
    };
    return looks[static_cast<int>(currentLook())];
}

// The colours of an ending, set by set.
struct EndingLook {
    QColor ground, ribbon;
    int starCount;
    QColor metalLight, metalDark, metalEdge;
    QColor heading, soft, prompt, floor;
    void (*decor)(QPainter&);
};

// The colour passed for the moon's shadow equals the night row's ground in endingLook(), so the
// covering disc melts into the flat background. Change the two together.
void nightEndingDecor(QPainter& p) {
    moon(p, QPointF(356, 46), 20, QColor(6, 8, 30));
}

void paperEndingDecor(QPainter& p) {
    paperGrain(p, 0xE9D1u);
    ruledPaper(p, 18, 21);
}

const EndingLook& endingLook() {
    static const EndingLook looks[] = {
        {QColor(14, 18, 44), QColor(100, 112, 152), 40, QColor(252, 220, 120), QColor(170, 112, 20),
         QColor(110, 70, 10), QColor(252, 220, 120), QColor(170, 180, 214), QColor(255, 214, 120),
         QColor(60, 70, 120), nullptr},
        {QColor(6, 8, 30), QColor(150, 166, 214), 90, QColor(236, 240, 252), QColor(110, 122, 166),
         QColor(50, 58, 100), QColor(226, 232, 252), QColor(160, 172, 214), QColor(250, 236, 170),
         QColor(70, 84, 140), nightEndingDecor},
        {QColor(246, 240, 222), QColor(52, 42, 34), 0, QColor(236, 206, 120), QColor(150, 110, 40),
         QColor(40, 30, 22), QColor(40, 30, 22), QColor(90, 74, 60), QColor(150, 36, 28), QColor(52, 42, 34),
         paperEndingDecor},
    };
    return looks[static_cast<int>(currentLook())];
}

struct KeyWord {
    QString key, word;
};

// Key caps with their words in one row, centred across the picture, the caps' tops at y.
void keyLine(QPainter& p, qreal y, std::initializer_list<KeyWord> keys, const QColor& colour) {
    const QFont font = sansFont(14, true);
    const QFontMetricsF metrics(font);
    constexpr qreal capGap = 6;
    constexpr qreal pairGap = 22;
    qreal width = 0;
    for (const KeyWord& k : keys)
        width += keyCapWidth(k.key) + capGap + metrics.horizontalAdvance(k.word) + pairGap;
    qreal x = (screenWidth - (width - pairGap)) / 2;
    for (const KeyWord& k : keys) {
        x += drawKeyCap(p, QPointF(x, y), k.key) + capGap;
        const qreal wordWidth = metrics.horizontalAdvance(k.word);
        drawText(p, QRectF(x, y, wordWidth + 2, 22), k.word, font, colour, Qt::AlignLeft | Qt::AlignVCenter);
        x += wordWidth + pairGap;
    }
}

}  // namespace

QImage drawTitle() {
    const TitleLook& look = titleLook();
    QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    fillVertical(p, QRectF(0, 0, screenWidth, screenHeight), look.skyTop, look.skyBottom);
    stars(p, 0x717Eu, look.starCount, QRectF(0, 0, screenWidth, screenHeight));
    if (look.decor != nullptr) look.decor(p);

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
    bronze.setColorAt(0.0, look.plateTop);
    bronze.setColorAt(0.45, look.plateMiddle);
    bronze.setColorAt(1.0, look.plateBottom);
    p.fillRect(plate, bronze);
    p.fillRect(QRectF(0, plate.top(), screenWidth, 2), look.plateLight);
    p.fillRect(QRectF(0, plate.bottom() - 2, screenWidth, 2), look.plateShadow);
    const QColor groove = currentLook() == Look::Standard ? QColor(90, 56, 18) : look.plateLight;
    p.setPen(QPen(groove, 1));
    p.drawLine(QPointF(138, plate.top() + 10), QPointF(138, plate.bottom() - 10));
    // The game writes its name twice on the plate: in black, then in white 16 pels right and 16
    // up. A black name plate under both lets the black copy vanish and the white one stand out.
    const QRectF namePlate(3, plate.top() + 5, 106, plate.height() - 10);
    p.fillRect(namePlate, Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.plateLight, 1));
    p.drawRect(namePlate.adjusted(-1, -1, 0, 0));
    p.setPen(QPen(groove, 1));
    p.drawRect(namePlate.adjusted(-2, -2, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    drawText(p, QRectF(150, plate.top() + 6, 262, 24), QStringLiteral("a block breaker in five levels"),
             serifFont(18, false), look.tagline, Qt::AlignLeft | Qt::AlignVCenter);
    drawText(p, QRectF(150, plate.top() + 28, 262, 22), QStringLiteral("one round paddle, one ball each"),
             serifFont(15, false), look.taglineSoft, Qt::AlignLeft | Qt::AlignVCenter);

    // How to begin.
    const QColor gold = look.gold;
    const QColor light = look.light;
    drawText(p, QRectF(0, 228, screenWidth, 30), QStringLiteral("Press Enter or click to start"),
             sansFont(22, true), gold, Qt::AlignHCenter | Qt::AlignVCenter);
    // The keys of the title: each cap with its word, the row centred.
    keyLine(p, 262,
            {{QStringLiteral("Enter"), QStringLiteral("play")},
             {QStringLiteral("H"), QStringLiteral("hall of fame")},
             {QStringLiteral("F1"), QStringLiteral("help")}},
            light);
    const QFont small = sansFont(14, false);
    const QString lines[] = {
        QStringLiteral("Menu Sound turns the beeps on or off"),
        QStringLiteral("Menu Help, General explains every key"),
    };
    for (int i = 0; i < 2; ++i) {
        drawText(p, QRectF(0, 292 + i * 21, screenWidth, 20), lines[i], small, light,
                 Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // The floor and the paddle waiting for the ball.
    p.fillRect(QRectF(40, 400, screenWidth - 80, 2), look.floor);
    paintPaddle(p, QRectF(194, 366, 32, 32));
    drawArrow(p, QPointF(180, 382), QPointF(150, 382), look.arrows, 3);
    drawArrow(p, QPointF(240, 382), QPointF(270, 382), look.arrows, 3);
    return image;
}

QImage drawEnding() {
    const EndingLook& look = endingLook();
    QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ground = look.ground;
    const QColor ribbon = look.ribbon;
    const QColor secondCopy(128, 128, 128);
    p.fillRect(QRectF(0, 0, screenWidth, screenHeight), ground);
    stars(p, 0xE4D1u, look.starCount, QRectF(0, 0, screenWidth, 160));
    if (look.decor != nullptr) look.decor(p);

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
    const QColor goldLight = look.metalLight;
    const QColor goldDark = look.metalDark;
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
    p.setPen(QPen(look.metalEdge, 1.5));
    p.setBrush(metal);
    p.drawPath(cup);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(goldDark, 4));
    p.drawArc(QRectF(c.x() - 46, c.y() - 36, 24, 28), 90 * 16, 180 * 16);
    p.drawArc(QRectF(c.x() + 22, c.y() - 36, 24, 28), 270 * 16, 180 * 16);
    paintBall(p, QRectF(c.x() - 8, c.y() - 32, 16, 16), 2);

    // The screen shows the one high score; the ten best games are the hall's, behind H on the title.
    drawText(p, QRectF(0, 108, screenWidth, 40), QStringLiteral("High Score"), serifFont(34, true),
             look.heading, Qt::AlignHCenter | Qt::AlignVCenter);
    drawText(p, QRectF(0, 146, screenWidth, 20),
             QStringLiteral("the best score so far, kept with its holder's name"), sansFont(13), look.soft,
             Qt::AlignHCenter | Qt::AlignVCenter);

    // Between the two lines: a row of bricks, broken.
    for (int i = 0; i < 12; ++i) {
        if (i == 2 || i == 7 || i == 8) continue;
        paintBlock(p, QRectF(18 + i * 32, pmY(172), 32, 16), i % 3 == 0 ? 2 : 1);
    }

    drawText(p, QRectF(0, pmY(74), screenWidth, 24),
             QStringLiteral("Press Enter or click to return to the title"), sansFont(16, true), look.prompt,
             Qt::AlignHCenter | Qt::AlignVCenter);
    drawText(p, QRectF(0, pmY(48), screenWidth, 20),
             QStringLiteral("where H shows the hall of fame, the ten best games"), sansFont(13), look.soft,
             Qt::AlignHCenter | Qt::AlignVCenter);
    p.fillRect(QRectF(40, pmY(16), screenWidth - 80, 2), look.floor);
    return image;
}

}  // namespace art
