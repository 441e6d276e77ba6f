// SPDX-License-Identifier: MIT
// Shared pieces of the default art: sizes, fonts, the sprites' look and small drawing helpers.
// Painting uses Qt's coordinates (origin at the top left); pmY() turns the game's
// bottom-up rows into them.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "game/layout.h"

namespace art {

// The picture sets the tool draws: the default one and two more, each in a look of its own.
enum class Look { Standard, Night, Paper };
// The look every drawing function below uses; Standard until set.
void setLook(Look look);
Look currentLook();

constexpr int screenWidth = layout::screenWidth;
constexpr int screenHeight = layout::screenHeight;

// The play area and the status panel of the play screen, in the game's bottom-up pels.
constexpr int playLeft = layout::playAreaLeft;
constexpr int playBottom = layout::playAreaBottom;
constexpr int playWidth = layout::playAreaWidth;
constexpr int playHeight = layout::playAreaHeight;
constexpr int panelLeft = layout::panelLeft;
constexpr int panelBottom = layout::panelBottom;
constexpr int panelWidth = layout::panelWidth;
constexpr int panelHeight = layout::panelHeight;

// Qt's y of the line that lies y pels above the picture's bottom edge.
constexpr qreal pmY(qreal y) {
    return screenHeight - y;
}

// A rectangle given by its lower-left corner in the game's bottom-up pels.
QRectF pmRect(qreal left, qreal bottom, qreal width, qreal height);

// Text faces from Debian's fonts-liberation2: a sans for reading, a serif for headings.
QFont sansFont(int pixelSize, bool bold = false);
QFont serifFont(int pixelSize, bool bold = false);
// The face the game's own text appears in (a Times-like serif, 20 pels from top to bottom).
QFont gameTextFont();
// Checks once that the wanted faces are installed; false (with a message) when one is substituted.
bool fontsAvailable();

// The sprites, drawn to fit rect (a square for paddle and ball, 2:1 for a block).
void paintPaddle(QPainter& painter, const QRectF& rect);
void paintBall(QPainter& painter, const QRectF& rect, int life);
void paintBlock(QPainter& painter, const QRectF& rect, int life);

// Text in a rectangle with the given alignment and word wrap.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& colour, int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
// Text with a one-pel shadow below and to the right of it.
void drawShadowText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                    const QColor& colour, const QColor& shadow);

// Arrows a key cap can show instead of a letter.
enum class Arrow { None, Left, Right, Up, Down };
// The width of a key cap with that label.
qreal keyCapWidth(const QString& label, Arrow arrow = Arrow::None);
// A key cap with its top-left corner at topLeft, height 22; returns its width.
qreal drawKeyCap(QPainter& painter, const QPointF& topLeft, const QString& label, Arrow arrow = Arrow::None);
// An arrow from a to b with a filled head.
void drawArrow(QPainter& painter, const QPointF& a, const QPointF& b, const QColor& colour, qreal width);

// A vertical gradient fill of rect from top to bottom.
void fillVertical(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom);

// The next number of a small repeatable pseudo-random sequence held in state: the art comes
// out the same on every build.
quint32 nextRandom(quint32& state);
// A whole number in [low, high] from the same sequence.
int randomBetween(quint32& state, int low, int high);

}  // namespace art
