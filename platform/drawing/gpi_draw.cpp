// SPDX-License-Identifier: MIT
// Colours, the current position, lines and boxes, drawn straight into the pels.
#include <algorithm>
#include <cstdlib>

#include "gpi_state.h"
#include "platform/trace.h"

using namespace platform_gpi;

namespace {

// Coordinates beyond this are refused: it keeps every step of the line arithmetic in 64 bits.
constexpr int64_t coordinateLimit = int64_t{1} << 27;

// Within this limit a delta is at most 2^28, so the product 2 * i * delta in drawLine stays at or
// below 2^57.
bool inRange(int64_t v) {
    return v >= -coordinateLimit && v <= coordinateLimit;
}

QRgb currentPel(const PresentationSpace& space) {
    // Black remains when the colour index has no value, as colourValue then leaves the variable
    // alone.
    QRgb value = 0xFF000000;
    colourValue(space.colour, &value);
    return value;
}

void setPel(QImage& image, int64_t x, int64_t y, QRgb value) {
    // The test is needed for each pel because drawLine clips only along its longer axis; the other
    // coordinate may still lie outside.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(image.height() - 1 - y)))[x] = value;
}

// Fills the pels of [x0, x1] × [y0, y1] (inclusive, PM rows) that lie in the picture.
void fillRect(QImage& image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, QRgb value) {
    // Corners must come in ascending order. A null image has width 0, which makes x1 negative and
    // ends the call below.
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, image.width() - 1);
    y1 = std::min<int64_t>(y1, image.height() - 1);
    if (x0 > x1 || y0 > y1) return;
    for (int64_t y = y0; y <= y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(image.height() - 1 - y)));
        // The end is one past x1 because std::fill stops before it, while x1 itself belongs to the
        // rectangle.
        std::fill(line + x0, line + x1 + 1, value);
    }
}

void drawLine(QImage& image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, QRgb value) {
    // Straight lines and single points are rectangles one pel thick. Taking them out here also
    // means that steps is at least 1 below, so the division by 2 * steps is never by zero.
    if (x0 == x1 || y0 == y1) {
        fillRect(image, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), value);
        return;
    }
    const int64_t dx = x1 - x0, dy = y1 - y0;
    // Stepping along the longer axis sets one pel per step and leaves no gaps.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minorDelta = xMajor ? dy : dx;
    const int64_t majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t majorStart = xMajor ? x0 : y0;
    const int64_t minorStart = xMajor ? y0 : x0;
    const int64_t majorExtent = xMajor ? image.width() : image.height();
    // Only the steps whose major coordinate lies in the picture.
    int64_t first = majorSign > 0 ? -majorStart : majorStart - (majorExtent - 1);
    // A line from x = -5 to 15 in a picture 10 wide has first = 5 and last = 9 + 5 = 14 of its 20
    // steps, which are x = 0 to 9. A line wholly outside gets first > last and draws nothing.
    int64_t last = majorSign > 0 ? majorExtent - 1 - majorStart : majorStart;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, steps);
    for (int64_t i = first; i <= last; ++i) {
        // Nearest pel to the exact line, halves rounded away from the start.
        const int64_t scaled = 2 * i * std::llabs(minorDelta) + steps;
        const int64_t minor = minorStart + (minorDelta > 0 ? 1 : -1) * (scaled / (2 * steps));
        const int64_t major = majorStart + majorSign * i;
        if (xMajor) {
            setPel(image, major, minor, value);
        } else {
            setPel(image, minor, major, value);
        }
    }
}

// The bounds of [x0, x1] × [y0, y1] reported as a change (upper right exclusive), clipped to the picture.
void reportChanged(const Canvas& canvas, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t width = canvas.image->width(), height = canvas.image->height();
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    // Drawing includes its last pel but the report excludes its edge, hence the + 1: a single pel
    // at x = 7 is reported as 7 to 8.
    x1 = std::min<int64_t>(x1 + 1, width);
    y1 = std::min<int64_t>(y1 + 1, height);
    if (x0 < x1 && y0 < y1) {
        canvasChanged(canvas, static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1),
                      static_cast<LONG>(y1));
    }
}

}  // namespace

BOOL GpiSetColor(HPS hps, LONG colour) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr) return FALSE;
    QRgb value;
    // Checked before it is stored, so a refused colour leaves the former one in use.
    if (!colourValue(colour, &value)) {
        TRACE_ONCE("GpiSetColor: only the default colour indexes are supported\n");
        return FALSE;
    }
    space->colour = colour;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PresentationSpace* space = findSpace(hps);
    return space == nullptr ? CLR_ERROR : space->colour;
}

BOOL GpiMove(HPS hps, PPOINTL point) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || point == nullptr) return FALSE;
    // Any position is accepted here; GpiLine checks the range when it starts from it, and GpiBox
    // clips.
    space->position = *point;
    return TRUE;
}

LONG GpiLine(HPS hps, PPOINTL point) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || point == nullptr) return GPI_ERROR;
    // Copied because the position is overwritten before the line is drawn.
    const POINTL from = space->position;
    if (!inRange(from.x) || !inRange(from.y) || !inRange(point->x) || !inRange(point->y)) {
        TRACE_ONCE("GpiLine: coordinates beyond 2^27 are not supported\n");
        return GPI_ERROR;
    }
    const Canvas canvas = canvasOf(*space);
    if (!canvas.valid) return GPI_ERROR;
    // Moves on even when the bitmap is empty, so that a chain of lines continues from the right
    // point; the failures above leave it where it was.
    space->position = *point;
    if (canvas.image->isNull()) return GPI_OK;
    drawLine(*canvas.image, from.x, from.y, point->x, point->y, currentPel(*space));
    reportChanged(canvas, std::min(from.x, point->x), std::min(from.y, point->y), std::max(from.x, point->x),
                  std::max(from.y, point->y));
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG control, PPOINTL corner, LONG hRound, LONG vRound) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || corner == nullptr) return GPI_ERROR;
    if (control != DRO_FILL && control != DRO_OUTLINE && control != DRO_OUTLINEFILL) return GPI_ERROR;
    // Rounding is only traced, and the box is still drawn.
    if (hRound != 0 || vRound != 0) {
        TRACE_ONCE("GpiBox: rounded corners are not supported; drawn square\n");
    }
    const Canvas canvas = canvasOf(*space);
    if (!canvas.valid) return GPI_ERROR;
    if (canvas.image->isNull()) return GPI_OK;
    // The current position and the corner may be any two opposite corners, so they are sorted
    // first. The position itself is not moved.
    const int64_t x0 = std::min(space->position.x, corner->x), x1 = std::max(space->position.x, corner->x);
    const int64_t y0 = std::min(space->position.y, corner->y), y1 = std::max(space->position.y, corner->y);
    QImage& image = *canvas.image;
    const QRgb value = currentPel(*space);
    // Outline and fill share the current colour, so both mean the filled box.
    if (control == DRO_OUTLINE) {
        // The four sides share their corner pels, which is harmless as they are simply set to the
        // same value twice. A box one pel wide or high works the same way.
        fillRect(image, x0, y0, x1, y0, value);
        fillRect(image, x0, y1, x1, y1, value);
        fillRect(image, x0, y0, x0, y1, value);
        fillRect(image, x1, y0, x1, y1, value);
    } else {
        fillRect(image, x0, y0, x1, y1, value);
    }
    reportChanged(canvas, x0, y0, x1, y1);
    return GPI_OK;
}
