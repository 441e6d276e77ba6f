// SPDX-License-Identifier: MIT
// Logical fonts and text in the browser: no fonts there, only the glyph sheet that the desktop
// build drew with its own fonts (tools/torvan_glyphs). Each text is laid out as the desktop lays
// it out (glyph advances in 1/64 pel, pair kerning, ligatures, each glyph at the pel its pen
// position falls in) and its ink set in the current colour, the background kept: the same pels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "glyph_sheet.h"
#include "gpi_state.h"
#include "gpi_test.h"
#include "platform/regular_file.h"
#include "platform/trace.h"

using namespace platform_gpi;

namespace {

// Keeps the logical fonts of a presentation space and draws text by copying ink from the glyph
// sheet into the space's picture. GpiCreateLogFont stores a definition under a local id and
// GpiSetCharSet makes it current; GpiCharStringAt matches that definition to a sheet font, lays
// the text out, sets the pels and reports the changed rectangle. The sheet is read on the first
// lookup and shared by all spaces.
constexpr int64_t coordinateLimit = int64_t{1} << 27;
constexpr LONG maxLcid = FontTable::maxLcid;
constexpr LONG defaultBaselineExt = 16;
constexpr const char* sheetPath = "/torvan/glyphs/torvan.glyphs";
constexpr std::size_t sheetCap = 1 << 22;

// Serves when the space's current id has no definition, as with LCID_DEFAULT, which
// GpiCreateLogFont refuses to define.
const FontDefinition defaultFont{false, defaultBaselineExt, 0};

using glyph_sheet::Font;

// An unreadable sheet gives an empty list; a damaged one still gives the fonts read before the
// damage.
std::vector<Font> readSheet() {
    std::string bytes;
    if (platform_file::readRegularFile(sheetPath, sheetCap, bytes) != platform_file::OpenStatus::Opened) {
        trace("GpiCharStringAt: no glyph sheet; text is not drawn\n");
        return {};
    }
    bool complete = false;
    std::vector<Font> fonts = glyph_sheet::read(bytes, &complete);
    if (!complete) trace("GpiCharStringAt: the glyph sheet is damaged; some fonts are missing\n");
    return fonts;
}

// Reads once and keeps the outcome, a failed read included, so there is no second try. The vector
// is never freed or changed, which keeps the pointers from fontFor and layOut valid for the whole
// run.
const std::vector<Font>& sheet() {
    static const std::vector<Font>* const fonts = new std::vector<Font>(readSheet());
    return *fonts;
}

// The sheet's font for a definition: the one drawn for that face, extent and width, else the
// nearest extent of the face.
const Font* fontFor(const FontDefinition& definition) {
    // An extent of 0 or less asks for the default 16, and a negative width counts as 0;
    // definitions are stored as given and evened out here.
    const LONG height = definition.maxBaselineExt > 0 ? definition.maxBaselineExt : defaultBaselineExt;
    const LONG width = std::max<LONG>(definition.aveCharWidth, 0);
    const Font* best = nullptr;
    for (const Font& font : sheet()) {
        if (font.serif == definition.serif && font.height == height && font.width == width) return &font;
        if (best == nullptr || std::abs(font.height - height) < std::abs(best->height - height)) best = &font;
    }
    // best stays null only when the sheet holds no fonts, and callers must check for that.
    if (best != nullptr) TRACE_ONCE("GpiCharStringAt: a font the glyph sheet lacks; the nearest is used\n");
    return best;
}

const FontDefinition& currentDefinition(const PresentationSpace& space) {
    const FontDefinition* font = space.fonts.find(space.currentFont);
    return font == nullptr ? defaultFont : *font;
}

}  // namespace

namespace platform_test {

// Answers from the sheet font that GpiCharStringAt would draw with: ascent and descent are the
// reach of its ink, averageWidth the width stored in the sheet.
bool currentFontExtents(HPS hps, FontExtents* extents) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || extents == nullptr) return false;
    const Font* font = fontFor(currentDefinition(*space));
    if (font == nullptr) return false;
    extents->ascent = font->ascent;
    extents->descent = font->descent;
    extents->averageWidth = font->width;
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
    // A face name may fill all 32 bytes without a terminator, so the length is bounded. Only the
    // exact 7 characters match; a longer name that starts with them is unknown.
    const size_t faceLength = strnlen(attrs->szFacename, sizeof(attrs->szFacename));
    const bool known = faceLength == 7 && std::strncmp(attrs->szFacename, "Tms Rmn", 7) == 0;
    if (!known) {
        TRACE_ONCE("GpiCreateLogFont: unknown face; a serif face is used\n");
    }
    // Known or not, the face becomes a serif one; only the result tells the two apart.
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
    // Without this, a later definition under the same id would become current without a
    // GpiSetCharSet.
    if (space->currentFont == lcid) space->currentFont = LCID_DEFAULT;
    return TRUE;
}

LONG GpiCharStringAt(HPS hps, PPOINTL point, LONG count, PCH text) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || point == nullptr || count < 0 || (count > 0 && text == nullptr)) return GPI_ERROR;
    // Widened before std::abs, since the most negative LONG has no positive counterpart in 32
    // bits.
    if (std::abs(int64_t{point->x}) > coordinateLimit || std::abs(int64_t{point->y}) > coordinateLimit) {
        TRACE_ONCE("GpiCharStringAt: coordinates beyond 2^27 are not supported\n");
        return GPI_ERROR;
    }
    const Canvas canvas = canvasOf(*space);
    if (!canvas.valid) return GPI_ERROR;
    const POINTL at = *point;
    // The position moves to the point even when the text is empty or no font is found afterwards.
    space->position = at;
    if (count == 0) return GPI_OK;
    const Font* font = fontFor(currentDefinition(*space));
    if (font == nullptr) return GPI_ERROR;
    int64_t end = 0;
    bool foreign = false;
    const std::vector<glyph_sheet::Placed> placed = glyph_sheet::layOut(*font, text, count, &end, &foreign);
    if (foreign) TRACE_ONCE("GpiCharStringAt: a character beyond the glyph sheet's; drawn as '?'\n");
    // The pen ends where the desktop's metrics put it: the whole advance rounded.
    space->position.x = at.x + static_cast<LONG>(glyph_sheet::roundedAdvance(end));
    QImage& image = *canvas.image;
    if (image.isNull()) return GPI_OK;
    QRgb value = 0xFF000000;
    colourValue(space->colour, &value);
    const int64_t width = image.width(), height = image.height();
    // Starts as an empty box that the first pel set replaces; x1 still at -1 means that nothing
    // was drawn.
    int64_t x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (const glyph_sheet::Placed& p : placed) {
        const glyph_sheet::Glyph& g = *p.glyph;
        const int64_t left = at.x + glyph_sheet::pelOf(p.x64) + g.left;
        const int64_t bottom = at.y + g.bottom;
        for (int32_t y = 0; y < g.height; ++y) {
            const int64_t py = bottom + y;
            if (py < 0 || py >= height) continue;
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(height - 1 - py)));
            for (int32_t x = 0; x < g.width; ++x) {
                const int64_t px = left + x;
                // Clips pel by pel, so a glyph partly outside still shows its inner part. Any ink
                // byte other than 0 sets the full colour, without blending.
                if (px < 0 || px >= width || g.ink[static_cast<size_t>(y * g.width + x)] == 0) continue;
                row[px] = value;
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
            }
        }
    }
    if (canvas.window != NULLHANDLE && x1 >= 0) {
        // The upper right corner is exclusive: pels 10 to 14 are reported as 10 and 15.
        canvasChanged(canvas, static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1 + 1),
                      static_cast<LONG>(y1 + 1));
    }
    return GPI_OK;
}
