// SPDX-License-Identifier: MIT
// Logical fonts and text. "Tms Rmn" is served by a Times-compatible outline face sized so that its
// ascent + descent is the asked maximum baseline extent and its average width the asked one; glyphs
// are drawn without antialiasing, so text is exactly the current colour and the background stays.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "gpi_state.h"
#include "gpi_test.h"
#include "platform/trace.h"
#include "window_internal.h"

using namespace platform_gpi;

namespace {

constexpr int64_t coordinateLimit = int64_t{1} << 27;
constexpr LONG maxLcid = FontTable::maxLcid;
constexpr LONG defaultBaselineExt = 16;

const FontDefinition defaultFont{false, defaultBaselineExt, 0};

// Fonts need a Qt GUI application; programs without window services get one of their own here,
// kept for the rest of the process (the window services take it over if they start later).
bool ensureFontServices() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (qobject_cast<QGuiApplication*>(app) != nullptr) return true;
        TRACE_ONCE("GpiCharStringAt: the running Qt application cannot draw text\n");
        return false;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "torvan";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return QCoreApplication::instance() != nullptr;
}

QString familyOf(bool serif) {
    return serif ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans");
}

QFont makeFont(bool serif, int pixelSize, int stretch) {
    QFont font(QStringList{familyOf(serif)});
    font.setPixelSize(pixelSize);
    font.setStretch(stretch);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Average width as the classic font tables define it: lower-case letters and the space weighted by
// their frequency in English text; advance(i) is the width of the i-th of "a".."z", " ".
template <typename Advance>
double weightedAverage(Advance advance) {
    static constexpr int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                        56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
    double sum = 0;
    int total = 0;
    for (int i = 0; i < 27; ++i) {
        sum += weights[i] * advance(i);
        total += weights[i];
    }
    return sum / total;
}

QChar averagedCharacter(int i) {
    return i < 26 ? QChar(u'a' + i) : QChar(u' ');
}

double weightedAverageWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    return weightedAverage([&](int i) { return metrics.horizontalAdvance(averagedCharacter(i)); });
}

double weightedAverageWidth(const QRawFont& font) {
    QString characters;
    for (int i = 0; i < 27; ++i) characters += averagedCharacter(i);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(font.glyphIndexesForString(characters));
    if (advances.size() != 27) return 0;
    return weightedAverage([&](int i) { return advances[i].x(); });
}

// A logical font as Qt draws it: resolved once per (face, extent, width) and kept, so drawing
// text matches no font.
struct Resolved {
    QFont font;
    QFontMetrics metrics;
};

// The largest size whose ascent + descent fits the asked extent, of those up to extent + 2, and
// that size of the face at stretch 100. Only the first size tried is matched as a font; the others
// are the same face scaled, which matches nothing. Ascent + descent grows with the size: the first
// size tells roughly where the answer lies, and only the sizes next to it are tried.
QRawFont fittingSize(bool serif, LONG height) {
    const int top = static_cast<int>(std::min<LONG>(height, 1024)) + 2;
    const QRawFont face = QRawFont::fromFont(makeFont(serif, top, 100));
    const auto sized = [&face](int size) {
        QRawFont font = face;
        font.setPixelSize(size);
        return font;
    };
    // As QFontMetrics gives them: each rounded on its own.
    const auto extentAt = [&](int size) {
        const QRawFont font = sized(size);
        return qRound(font.ascent()) + qRound(font.descent());
    };
    const int topExtent = extentAt(top);
    if (topExtent <= height) return face;
    int size = std::clamp(static_cast<int>(int64_t{top} * height / std::max(topExtent, 1)), 1, top - 1);
    if (extentAt(size) <= height) {
        while (size + 1 < top && extentAt(size + 1) <= height) ++size;
        return sized(size);
    }
    while (size > 1 && extentAt(size - 1) > height) --size;
    return sized(std::max(size - 1, 1));
}

const Resolved& resolve(const FontDefinition& definition) {
    static auto* const cache = new std::map<std::tuple<bool, LONG, LONG>, Resolved>;
    const LONG height = definition.maxBaselineExt > 0 ? definition.maxBaselineExt : defaultBaselineExt;
    const LONG width = std::max<LONG>(definition.aveCharWidth, 0);
    const auto key = std::make_tuple(definition.serif, height, width);
    if (auto it = cache->find(key); it != cache->end()) return it->second;
    const QRawFont natural100 = fittingSize(definition.serif, height);
    const int pixelSize = std::max(qRound(natural100.pixelSize()), 1);
    int stretch = 100;
    if (width > 0) {
        const double natural = weightedAverageWidth(natural100);
        if (natural > 0) stretch = std::clamp(qRound(100.0 * width / natural), 25, 400);
    }
    const QFont font = makeFont(definition.serif, pixelSize, stretch);
    return cache->emplace(key, Resolved{font, QFontMetrics(font)}).first->second;
}

const FontDefinition& currentDefinition(const PresentationSpace& space) {
    const FontDefinition* font = space.fonts.find(space.currentFont);
    return font == nullptr ? defaultFont : *font;
}

const Resolved& currentFont(const PresentationSpace& space) {
    return resolve(currentDefinition(space));
}

}  // namespace

namespace platform_test {

bool currentFontExtents(HPS hps, FontExtents* extents) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || extents == nullptr || !ensureFontServices()) return false;
    const Resolved& resolved = currentFont(*space);
    extents->ascent = resolved.metrics.ascent();
    extents->descent = resolved.metrics.descent();
    extents->averageWidth = weightedAverageWidth(resolved.font);
    return true;
}

bool currentQtFont(HPS hps, QFont* font) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || font == nullptr || !ensureFontServices()) return false;
    *font = currentFont(*space).font;
    return true;
}

}  // namespace platform_test

LONG GpiCreateLogFont(HPS hps, const char*, LONG lcid, PFATTRS attrs) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || attrs == nullptr || lcid < 1 || lcid > maxLcid) return GPI_ERROR;
    if (attrs->usRecordLength != sizeof(FATTRS)) {
        TRACE_ONCE("GpiCreateLogFont: font attributes record of another length\n");
        return GPI_ERROR;
    }
    if (attrs->fsSelection != 0 || attrs->lMatch != 0) {
        TRACE_ONCE("GpiCreateLogFont: emphasis and match numbers are not supported; ignored\n");
    }
    const size_t faceLength = strnlen(attrs->szFacename, sizeof(attrs->szFacename));
    const bool known = faceLength == 7 && std::strncmp(attrs->szFacename, "Tms Rmn", 7) == 0;
    if (!known) {
        TRACE_ONCE("GpiCreateLogFont: unknown face; a serif face is used\n");
    }
    // Defining an id again replaces it; when it is current, the new font is current.
    space->fonts.define(lcid, FontDefinition{true, attrs->lMaxBaselineExt, attrs->lAveCharWidth});
    return known ? FONT_MATCH : FONT_DEFAULT;
}

BOOL GpiSetCharSet(HPS hps, LONG lcid) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr) return FALSE;
    if (lcid != LCID_DEFAULT && space->fonts.find(lcid) == nullptr) return FALSE;
    space->currentFont = lcid;
    return TRUE;
}

BOOL GpiDeleteSetId(HPS hps, LONG lcid) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || space->fonts.erase(lcid) == 0) return FALSE;
    if (space->currentFont == lcid) space->currentFont = LCID_DEFAULT;
    return TRUE;
}

LONG GpiCharStringAt(HPS hps, PPOINTL point, LONG count, PCH text) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || point == nullptr || count < 0 || (count > 0 && text == nullptr)) return GPI_ERROR;
    if (std::abs(int64_t{point->x}) > coordinateLimit || std::abs(int64_t{point->y}) > coordinateLimit) {
        TRACE_ONCE("GpiCharStringAt: coordinates beyond 2^27 are not supported\n");
        return GPI_ERROR;
    }
    const Canvas canvas = canvasOf(*space);
    if (!canvas.valid) return GPI_ERROR;
    const POINTL at = *point;
    space->position = at;
    if (count == 0) return GPI_OK;
    if (!ensureFontServices()) return GPI_ERROR;
    const Resolved& resolved = currentFont(*space);
    const QFont& font = resolved.font;
    const QFontMetrics& metrics = resolved.metrics;
    const QString string = platform_internal::fromProgramText(text, count);
    space->position.x = at.x + metrics.horizontalAdvance(string);
    QImage& image = *canvas.image;
    if (image.isNull()) return GPI_OK;
    QRgb value = 0xFF000000;
    colourValue(space->colour, &value);
    // Qt's baseline lies under the pel row it names: the ink's lowest row is PM row at.y.
    const QPoint origin(at.x, image.height() - at.y);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(value));
        painter.drawText(origin, string);
    }
    if (canvas.window != NULLHANDLE) {
        const QRect ink = metrics.boundingRect(string).translated(origin).adjusted(-2, -2, 2, 2);
        const LONG left = std::max(ink.left(), 0), right = std::min(ink.right() + 1, image.width());
        const LONG bottom = std::max(image.height() - (ink.bottom() + 1), 0);
        const LONG top = std::min(image.height() - ink.top(), image.height());
        canvasChanged(canvas, left, bottom, right, top);
    }
    return GPI_OK;
}
