// SPDX-License-Identifier: MIT
#include "tools/intro_art.h"

#include <QPainterPath>
#include <QVector>
#include <cmath>

#include "tools/art_kit.h"

namespace art {

namespace {

// Text colours, plain and soft: dark ink on the default's and the paper set's pale pages,
// moonlight on the night set's dark ones.
struct Inks {
    // Titles, text and captions use ink; the "or" between key groups and the small last line of
    // the footer use soft.
    QColor ink, soft;
};

// Asks for the look at each call, so the page and its key row match as long as the look stays the
// same while a page is drawn.
Inks inks() {
    switch (currentLook()) {
        case Look::Night:
            return {QColor(240, 242, 255), QColor(196, 204, 236)};
        case Look::Paper:
            return {QColor(30, 22, 16), QColor(84, 70, 58)};
        default:
            return {QColor(22, 26, 52), QColor(60, 64, 92)};
    }
}

// One group is one complete way to steer; drawKeyRow() puts "or" between groups. As "v" means the
// down arrow, a cap with the letter v cannot be asked for.
struct KeyGroup {
    QVector<QString> labels;  // "<", ">", "^", "v" stand for the arrow keys
};

// One page of text. The pointers refer to string literals, so they stay valid and nothing has to
// free them. The paper colour is the page's ground in the Standard look only; accent tints the
// page in all three.
struct IntroText {
    const char* label;
    const char* title;
    const char* special;
    QVector<KeyGroup> keys;
    const char* keysCaption;
    QColor accent;
    QColor paper;
};

// Rows 0 to 4 are the levels and row 5 is the closing page. The order has to match the cases in
// illustrate() and the index test in drawIntro()'s footer. The table is built on the first call
// and kept, so references into it stay good.
const QVector<IntroText>& intros() {
    static const QVector<IntroText> table = {
        {"Level 0 / 4",
         "The Sliding Paddle",
         "A low wall of bricks, one hit each. Your round paddle slides along the floor; where the "
         "ball meets it decides the bounce. The floor sends the ball back once, but a second touch "
         "before the paddle loses the ball and the game. A hit scores 5, or 2 after a floor touch.",
         {{{"<", ">"}}, {{",", "."}}, {{"h", "l"}}},
         "slide left and right while the key is held",
         QColor(61, 123, 217),
         QColor(226, 238, 252)},
        {"Level 1 / 4",
         "The Roaming Paddle",
         "The paddle roams the whole field in four directions and keeps going the way you last "
         "sent it. It turns back at the edges, and live blocks stop it. When it meets the ball it "
         "takes over the ball's speed. Steel blocks take two hits.",
         {{{"^", "v", "<", ">"}}, {{"a", "z", ",", "."}}, {{"k", "j", "h", "l"}}},
         "one tap sets the direction; the paddle keeps moving",
         QColor(47, 158, 98),
         QColor(226, 246, 232)},
        {"Level 2 / 4",
         "The Hopping Paddle",
         "Gravity pulls the paddle down and it springs up from the floor, hop after hop. Left and "
         "right latch: one tap and it drifts that way until you tap the other way. The ball "
         "pushes it down from above and lifts it from below. Steel blocks take two hits.",
         {{{"<", ">"}}, {{",", "."}}, {{"h", "l"}}},
         "tap to send the hops left or right",
         QColor(138, 79, 208),
         QColor(240, 232, 250)},
        {"Level 3 / 4",
         "The Falling Ball",
         "Gravity pulls the ball down. The paddle and the floor throw it back up at twice its "
         "speed, so stay under it. The floor still forgives only one touch between two touches "
         "of the paddle.",
         {{{"<", ">"}}, {{",", "."}}, {{"h", "l"}}},
         "slide left and right while the key is held",
         QColor(217, 118, 43),
         QColor(252, 238, 226)},
        {"Level 4 / 4",
         "The Fast Ball",
         "The last level: the ball flies twice as fast and the paddle is a little slower. The wall "
         "hangs high under the top edge, one hit per brick. Keep calm and keep it off the floor.",
         {{{"<", ">"}}, {{",", "."}}, {{"h", "l"}}},
         "slide left and right while the key is held",
         QColor(212, 60, 60),
         QColor(252, 230, 230)},
        {"Well played",
         "Every Level Cleared!",
         "You broke every block of all five levels. Press Enter to see your score. If it beats "
         "the best score, pick your name letter by letter from the grid: BS deletes the last "
         "letter and END stores the name.",
         {{{"<", ">", "^", "v"}}, {{"h", "l", "k", "j"}}},
         "move in the name grid; Enter or a click picks",
         QColor(201, 162, 39),
         QColor(251, 245, 220)},
    };
    return table;
}

// Blends each channel in a straight line: t = 0 gives a and t = 1 gives b. The blue accent (61,
// 123, 217) mixed 0.35 towards black gives about (40, 80, 141). Alpha is not carried over, so the
// result is opaque.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Compares the whole label, so a longer text that contains one of these signs still counts as
// plain text.
Arrow arrowOf(const QString& label) {
    if (label == QLatin1String("<")) return Arrow::Left;
    if (label == QLatin1String(">")) return Arrow::Right;
    if (label == QLatin1String("^")) return Arrow::Up;
    if (label == QLatin1String("v")) return Arrow::Down;
    return Arrow::None;
}

// A row of key groups separated by "or"; returns the x after the last cap.
qreal drawKeyRow(QPainter& p, QPointF at, const QVector<KeyGroup>& groups) {
    const QFont orFont = sansFont(14, false);
    for (int g = 0; g < groups.size(); ++g) {
        // Nothing goes before the first group, so the row starts flush at the given x.
        if (g > 0) {
            drawText(p, QRectF(at.x(), at.y(), 26, 22), QStringLiteral("or"), orFont, inks().soft,
                     Qt::AlignCenter);
            // The point was passed by value, so moving it along does not touch the caller's.
            at.rx() += 26;
        }
        for (const QString& label : groups[g].labels) {
            const Arrow arrow = arrowOf(label);
            // Moves on by the cap's own width plus a gap of 3. From x = 20, two arrow caps of 22
            // end the group at 70, "or" takes 26, and the next group starts at 96.
            at.rx() += drawKeyCap(p, at, arrow == Arrow::None ? label : QString(), arrow) + 3;
        }
    }
    // The gap of 3 behind the last cap is included.
    return at.x();
}

// A dark miniature of the play area for the illustration.
QRectF sceneFrame(QPainter& p, const QColor& accent) {
    // The frame covers y 88 to 216, which fits between the heading's rule, ending at 79, and the
    // text that starts at 222.
    const QRectF scene(20, 88, 380, 128);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(mix(accent, Qt::black, 0.5), 2));
    // The paper set's scene is its levels' kraft paper, the night set's a darker sky.
    p.setBrush(currentLook() == Look::Paper   ? QColor(92, 70, 48)
               : currentLook() == Look::Night ? QColor(4, 6, 22)
                                              : QColor(24, 30, 52));
    p.drawRoundedRect(scene, 6, 6);
    // What is returned is the space inside the frame: x 26 to 394 and y 94 to 210. The scenes
    // place their parts relative to it.
    return scene.adjusted(6, 6, -6, -6);
}

// Blocks stand on a 32 x 16 grid. The block numbered skip, counted from 0, is left out to look
// broken; the default of -1 matches none.
void blockRow(QPainter& p, qreal left, qreal top, int count, int life, int skip = -1) {
    for (int i = 0; i < count; ++i) {
        if (i == skip) continue;
        paintBlock(p, QRectF(left + i * 32, top, 32, 16), life);
    }
}

void dashedPath(QPainter& p, const QPainterPath& path, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(colour, 1.6, Qt::DashLine, Qt::RoundCap));
    // Without this, drawPath() would fill the area between the open path's ends with whatever
    // brush was last set.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void sceneLabel(QPainter& p, const QRectF& rect, const QString& text) {
    // The label colour is fixed and light because the scene's ground is dark in all three looks.
    drawText(p, rect, text, sansFont(13, true), QColor(236, 238, 248), Qt::AlignCenter);
}

// Draws the frame first, then one scene by page number. Within a scene, later parts cover earlier
// ones, so the dashed paths come before the ball and paddle they lead to.
void illustrate(QPainter& p, int index, const QColor& accent) {
    const QRectF area = sceneFrame(p, accent);
    // Centres a row of 11 blocks: the area is 368 wide and the row 352, which leaves 8 on either
    // side and starts it at x = 34.
    const qreal left = area.left() + (area.width() - 11 * 32) / 2;
    const qreal floor = area.bottom();
    const QColor trail(250, 230, 150);
    const QColor move = mix(accent, Qt::white, 0.45);
    p.save();
    // Set after the frame is painted, so the frame itself is not cut. The two extra pels leave
    // room for lines on the area's edge, while longer parts cannot spill onto the page.
    p.setClipRect(area.adjusted(-2, -2, 2, 2));
    switch (index) {
        case 0: {
            blockRow(p, left, area.top() + 8, 11, 1, 7);
            blockRow(p, left, area.top() + 24, 11, 1, 6);
            // This is the paddle's centre. Half its height above the floor makes it stand on the
            // floor line.
            const QPointF paddle(area.center().x() - 20, floor - 16);
            QPainterPath path;
            // Starts at the middle of column 7, the gap in the upper row, just where the lower row
            // ends.
            path.moveTo(left + 7 * 32 + 16, area.top() + 40);
            path.lineTo(paddle.x() + 4, paddle.y() - 18);
            // Ends 80 pels left of the paddle, at the top middle of the ball drawn below, so the
            // ball seems to have just flown there.
            path.lineTo(paddle.x() - 80, area.top() + 44);
            dashedPath(p, path, trail);
            paintPaddle(p, QRectF(paddle.x() - 16, paddle.y() - 16, 32, 32));
            paintBall(p, QRectF(paddle.x() - 88, area.top() + 44, 16, 16), 2);
            // The arrows begin 22 pels from the centre, clear of the paddle's radius of 16.
            drawArrow(p, paddle + QPointF(-22, 4), paddle + QPointF(-56, 4), move, 3);
            drawArrow(p, paddle + QPointF(22, 4), paddle + QPointF(56, 4), move, 3);
            sceneLabel(p, QRectF(area.right() - 120, floor - 30, 116, 26),
                       QStringLiteral("floor: one touch"));
            p.setPen(QPen(QColor(250, 120, 60), 2));
            p.drawLine(QPointF(area.left(), floor - 1), QPointF(area.right(), floor - 1));
            break;
        }
        case 1: {
            blockRow(p, left, area.top() + 4, 11, 1);
            blockRow(p, left, area.top() + 20, 11, 2, 4);
            const QPointF paddle(area.center().x() - 40, area.center().y() + 22);
            paintPaddle(p, QRectF(paddle.x() - 16, paddle.y() - 16, 32, 32));
            drawArrow(p, paddle + QPointF(0, -20), paddle + QPointF(0, -40), move, 3);
            drawArrow(p, paddle + QPointF(0, 20), paddle + QPointF(0, 40), move, 3);
            drawArrow(p, paddle + QPointF(-20, 0), paddle + QPointF(-48, 0), move, 3);
            drawArrow(p, paddle + QPointF(20, 0), paddle + QPointF(48, 0), move, 3);
            // It keeps going and turns back at the edge.
            QPainterPath turn;
            // Begins 60 pels out, beyond the tip of the right arrow at 48, so the two do not run
            // into each other.
            turn.moveTo(paddle + QPointF(60, 0));
            turn.lineTo(QPointF(area.right() - 8, paddle.y()));
            turn.lineTo(QPointF(area.right() - 40, paddle.y() + 22));
            dashedPath(p, turn, trail);
            // Puts an arrowhead on the way back. It points down and to the left at nearly the
            // slope of the path's last leg.
            drawArrow(p, QPointF(area.right() - 30, paddle.y() + 16),
                      QPointF(area.right() - 48, paddle.y() + 28), trail, 2);
            sceneLabel(p, QRectF(area.right() - 140, area.top() + 44, 136, 20),
                       QStringLiteral("turns at the edge"));
            paintBall(p, QRectF(left + 40, area.center().y() + 4, 16, 16), 2);
            break;
        }
        case 2: {
            blockRow(p, left, area.top() + 4, 11, 1, 2);
            blockRow(p, left, area.top() + 20, 11, 2);
            QPainterPath hops;
            hops.moveTo(area.left() + 30, floor - 4);
            for (int i = 0; i < 3; ++i) {
                const qreal x = area.left() + 30 + i * 90;
                // The curve rises only halfway to its control point. With ends at floor - 4 and
                // control at floor - 150 it peaks at floor - 77, or y = 133, just under the blocks
                // that end at 130.
                hops.quadTo(x + 45, floor - 150, x + 90, floor - 4);
            }
            dashedPath(p, hops, trail);
            // The third hop starts 180 pels along and is 90 long; 62 into it is past the peak at
            // 45, so the paddle is on its way down.
            const QPointF paddle(area.left() + 30 + 2 * 90 + 62, floor - 52);
            paintPaddle(p, QRectF(paddle.x() - 16, paddle.y() - 16, 32, 32));
            drawArrow(p, paddle + QPointF(22, 0), paddle + QPointF(50, 0), move, 3);
            p.setPen(QPen(move, 2));
            // Three hops have four landing points, so there is one more coil than hops.
            for (int i = 0; i < 4; ++i) {
                const qreal cx = area.left() + 30 + i * 90;
                QPainterPath coil;
                coil.moveTo(cx - 7, floor);
                // Odd steps go to the right and even ones to the left, each 3 pels higher, which
                // makes a spring 12 pels tall.
                for (int k = 1; k <= 4; ++k) coil.lineTo(cx + (k % 2 == 0 ? -7 : 7), floor - k * 3);
                p.drawPath(coil);
            }
            sceneLabel(p, QRectF(area.left() + 4, area.top() + 36, 110, 20), QStringLiteral("hop, hop, hop"));
            paintBall(p, QRectF(area.left() + 150, area.top() + 58, 16, 16), 2);
            break;
        }
        case 3: {
            blockRow(p, left, area.top() + 8, 11, 1, 5);
            const QPointF paddle(area.center().x() + 60, floor - 16);
            QPainterPath fall;
            fall.moveTo(area.left() + 40, area.top() + 50);
            // Starts within the ball at the left and ends just above the paddle, so the curve
            // shows where the ball will land.
            fall.quadTo(area.left() + 200, area.top() - 20, paddle.x() - 4, paddle.y() - 20);
            dashedPath(p, fall, trail);
            paintBall(p, QRectF(area.left() + 32, area.top() + 44, 16, 16), 2);
            paintPaddle(p, QRectF(paddle.x() - 16, paddle.y() - 16, 32, 32));
            drawArrow(p, QPointF(area.left() + 24, area.top() + 40), QPointF(area.left() + 24, floor - 8),
                      move, 3);
            sceneLabel(p, QRectF(area.left() + 30, floor - 40, 110, 20), QStringLiteral("gravity"));
            // Points up beside the paddle and, with the "x2" label, shows the faster rebound.
            drawArrow(p, paddle + QPointF(30, 10), paddle + QPointF(30, -50), trail, 3);
            sceneLabel(p, QRectF(paddle.x() + 40, paddle.y() - 44, 60, 20), QStringLiteral("x2"));
            break;
        }
        case 4: {
            blockRow(p, left, area.top() + 2, 11, 1);
            blockRow(p, left, area.top() + 18, 11, 1, 3);
            blockRow(p, left, area.top() + 34, 11, 1, 8);
            const QPointF ball(area.center().x() + 20, area.top() + 78);
            // Speed lines trail behind the ball as it races up and to the right.
            p.setPen(QPen(trail, 2, Qt::SolidLine, Qt::RoundCap));
            for (int k = 0; k < 3; ++k) {
                // Shifts the three lines sideways, at right angles to the flight: k = 0, 1, 2
                // gives (3, 6), (0, 0) and (-3, -6).
                const QPointF side(-3.0 * (k - 1), -6.0 * (k - 1));
                // The far ends keep the lines parallel while making them shorter: from start to
                // end they span (-54, 27), (-44, 22) and (-34, 17).
                p.drawLine(ball + side + QPointF(-10, 5), ball + side + QPointF(-64 + k * 10, 32 - k * 5));
            }
            paintBall(p, QRectF(ball.x() - 8, ball.y() - 8, 16, 16), 2);
            paintPaddle(p, QRectF(area.left() + 40, floor - 32, 32, 32));
            sceneLabel(p, QRectF(ball.x() + 20, ball.y() - 10, 120, 20), QStringLiteral("twice the speed"));
            break;
        }
        default: {
            // The seed is set afresh at each call, so drawing the page again does not carry on
            // from an earlier sequence.
            quint32 seed = 0x5EEDu;
            for (int i = 0; i < 40; ++i) {
                // The margin of 4 on all sides keeps dots of radius 3 inside the area.
                const QPointF c(area.left() + randomBetween(seed, 4, static_cast<int>(area.width()) - 4),
                                area.top() + randomBetween(seed, 4, static_cast<int>(area.height()) - 4));
                const qreal r = randomBetween(seed, 1, 3);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 230, 140, 200));
                p.drawEllipse(c, r, r);
            }
            const QPointF c = area.center();
            QPainterPath star;
            for (int i = 0; i < 10; ++i) {
                // Qt's y grows downwards, so -90 degrees is the top. Ten steps of 36 degrees go
                // once round.
                const double angle = -M_PI / 2 + i * M_PI / 5;
                // Even steps are the five outer points and odd ones the notches between them.
                const double radius = i % 2 == 0 ? 50 : 21;
                // A five-pointed star reaches 50 above its centre but only about 40 below. Moving
                // it down by 4 evens that out to about 46 and 44.
                const QPointF point = c + QPointF(radius * std::cos(angle), radius * std::sin(angle) + 4);
                if (i == 0)
                    star.moveTo(point);
                else
                    star.lineTo(point);
            }
            // Joins the last notch to the top point; without it the outline would have a gap
            // there.
            star.closeSubpath();
            p.setPen(QPen(QColor(150, 100, 10), 2));
            p.setBrush(QColor(250, 210, 70));
            p.drawPath(star);
            paintPaddle(p, QRectF(c.x() - 130, floor - 34, 32, 32));
            paintBall(p, QRectF(c.x() + 100, area.top() + 20, 16, 16), 2);
            sceneLabel(p, QRectF(c.x() + 60, floor - 30, 120, 24), QStringLiteral("all clear"));
            break;
        }
    }
    p.restore();
}

}  // namespace

// Takes the page's row from intros(), works out its colours from the current look, and then paints
// from back to front: page, heading, scene, text, key row and footer. The positions are fixed pels
// that fit together, so making one part taller means moving those below it. The look has to be set
// beforehand, as it is asked for several times on the way.
QImage drawIntro(int index) {
    const auto& table = intros();
    // The clamp keeps the row within the table, so a number above 5 shows the closing page.
    const IntroText& text = table[std::clamp(index, 0, static_cast<int>(table.size()) - 1)];
    // A new QImage holds undefined pels; the page fill further down covers the whole picture
    // before anything else is drawn.
    QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QColor ink = inks().ink;
    const QColor softInk = inks().soft;
    // The page: the level's own pale colour, or the set's night sky or cream paper with a hint of it.
    QColor paper = text.paper;
    // How far the heading goes towards the accent, at its top and at its bottom. The other two
    // looks lower both so that the text stays readable on their grounds.
    qreal bandStrong = 0.55;
    qreal bandWeak = 0.35;
    if (currentLook() == Look::Night) {
        // Starts from a night blue and ignores the row's own pale paper. For level 0 this comes to
        // about (16, 25, 59).
        paper = mix(QColor(10, 12, 38), text.accent, 0.12);
        bandStrong = 0.34;
        bandWeak = 0.22;
    } else if (currentLook() == Look::Paper) {
        paper = mix(QColor(250, 244, 226), text.accent, 0.05);
        bandStrong = 0.3;
        bandWeak = 0.18;
    }
    // The page deepens by 0.22 towards the accent at the bottom; level 0 in the Standard look goes
    // from (226, 238, 252) to about (190, 213, 244).
    fillVertical(p, QRectF(0, 0, screenWidth, screenHeight), paper, mix(paper, text.accent, 0.22));

    // Heading band: which level comes.
    const QRectF band(0, 0, screenWidth, 78);
    fillVertical(p, band, mix(paper, text.accent, bandStrong), mix(paper, text.accent, bandWeak));
    // The rule lies over the band's last two rows and one row of the page, so it has to follow
    // both fills.
    p.fillRect(QRectF(0, 76, screenWidth, 3), mix(text.accent, Qt::black, 0.35));
    drawText(p, QRectF(20, 8, 380, 22), QString::fromUtf8(text.label), sansFont(17, true), ink);
    drawText(p, QRectF(20, 30, 390, 42), QString::fromUtf8(text.title), serifFont(33, true), ink);

    illustrate(p, index, text.accent);

    // What is special about it.
    drawText(p, QRectF(20, 222, 384, 92), QString::fromUtf8(text.special), sansFont(14, false), ink,
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);

    const QFont captionFont = sansFont(14, true);
    // A row without key groups gets no caption either. The caps take y 314 to 336 and the caption
    // 338 to 358, just above the footer at 362.
    if (!text.keys.isEmpty()) {
        drawKeyRow(p, QPointF(20, 314), text.keys);
        drawText(p, QRectF(20, 338, 384, 20), QString::fromUtf8(text.keysCaption), captionFont, ink);
    }

    // How to go on.
    const QRectF footer(0, 362, screenWidth, screenHeight - 362);
    // The Standard look has its own strength here; the others reuse the weak end of their heading,
    // 0.22 at night and 0.18 on paper.
    p.fillRect(footer, mix(paper, text.accent, currentLook() == Look::Standard ? 0.3 : bandWeak));
    p.fillRect(QRectF(0, 362, screenWidth, 2), mix(text.accent, Qt::black, 0.35));
    qreal x = 20;
    // The cap is drawn at x = 20 first, and x then moves past it by its width and a gap of 6, so
    // the sentence follows however wide the cap is.
    x += drawKeyCap(p, QPointF(x, 370), QStringLiteral("Enter")) + 6;
    // Pages 0 to 4 lead into a level; the closing page leads to the score instead.
    if (index < 5) {
        // The release of the Enter that starts the level launches the ball: it does not wait.
        drawText(p, QRectF(x, 370, 330, 22),
                 QStringLiteral("starts the level; letting it go launches the ball"), captionFont, ink,
                 Qt::AlignLeft | Qt::AlignVCenter);
        // These flags leave out word wrap, so the list stays on one line, and the smaller font
        // helps it fit the width of 396.
        drawText(p, QRectF(20, 395, 396, 18),
                 QStringLiteral("In play: P pause, M mouse, Esc/Q give up, Home/R restart, S fast forward"),
                 sansFont(12), softInk, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        drawText(p, QRectF(x, 370, 300, 22), QStringLiteral("shows your score and the high score"),
                 captionFont, ink, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(
            p, QRectF(20, 395, 384, 18),
            QStringLiteral("Then Enter or a click returns to the title, where H shows the hall of fame."),
            sansFont(12), softInk, Qt::AlignLeft | Qt::AlignVCenter);
    }
    return image;
}

}  // namespace art
