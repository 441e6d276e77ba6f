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

#include "gpi_state.h"
#include "gpi_test.h"
#include "platform/regular_file.h"
#include "platform/trace.h"

using namespace platform_gpi;

namespace {

constexpr int64_t coordinateLimit = int64_t{1} << 27;
constexpr LONG maxLcid = FontTable::maxLcid;
constexpr LONG defaultBaselineExt = 16;
constexpr const char* sheetPath = "/torvan/glyphs/torvan.glyphs";
constexpr std::size_t sheetCap = 1 << 22;
constexpr int firstCode = 0x20;
constexpr int lastCode = 0x7E;

const FontDefinition defaultFont{false, defaultBaselineExt, 0};

struct Glyph {
    int64_t advance = 0;
    LONG left = 0, bottom = 0, width = 0, height = 0;
    std::vector<unsigned char> ink;
};

struct SheetFont {
    bool serif = false;
    LONG height = 0;
    LONG width = 0;
    uint32_t glyphOf[lastCode - firstCode + 1] = {};
    std::vector<std::pair<std::string, uint32_t>> ligatures;
    std::map<uint32_t, Glyph> glyphs;
    std::map<std::pair<uint32_t, uint32_t>, int64_t> kerning;
    LONG ascent = 0, descent = 0;
};

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    int64_t number() {
        if (at_ + 4 > bytes_.size()) return fail();
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return static_cast<int32_t>(v);
    }
    std::string text(int64_t length) {
        if (length < 0 || at_ + static_cast<std::size_t>(length) > bytes_.size())
            return fail(), std::string();
        std::string out = bytes_.substr(at_, static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return out;
    }

private:
    int64_t fail() {
        ok_ = false;
        at_ = bytes_.size();
        return 0;
    }
    const std::string& bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::vector<SheetFont> readSheet() {
    std::string bytes;
    std::vector<SheetFont> fonts;
    if (platform_file::readRegularFile(sheetPath, sheetCap, bytes) != platform_file::OpenStatus::Opened ||
        bytes.compare(0, 4, "TVGL") != 0) {
        trace("GpiCharStringAt: no glyph sheet; text is not drawn\n");
        return fonts;
    }
    Reader in(bytes);
    in.text(4);
    const int64_t count = in.number();
    for (int64_t f = 0; f < count && in.ok(); ++f) {
        SheetFont font;
        font.serif = in.number() != 0;
        font.height = static_cast<LONG>(in.number());
        font.width = static_cast<LONG>(in.number());
        for (uint32_t& glyph : font.glyphOf) glyph = static_cast<uint32_t>(in.number());
        const int64_t ligatures = in.number();
        for (int64_t i = 0; i < ligatures && in.ok(); ++i) {
            std::string sequence = in.text(in.number());
            font.ligatures.emplace_back(std::move(sequence), static_cast<uint32_t>(in.number()));
        }
        // The longest first, so that "ffi" wins over "ff".
        std::stable_sort(font.ligatures.begin(), font.ligatures.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        const int64_t glyphs = in.number();
        for (int64_t i = 0; i < glyphs && in.ok(); ++i) {
            const auto number = static_cast<uint32_t>(in.number());
            Glyph g;
            g.advance = in.number();
            g.left = static_cast<LONG>(in.number());
            g.bottom = static_cast<LONG>(in.number());
            g.width = static_cast<LONG>(in.number());
            g.height = static_cast<LONG>(in.number());
            const std::string ink = in.text(int64_t{g.width} * g.height);
            g.ink.assign(ink.begin(), ink.end());
            font.ascent = std::max<LONG>(font.ascent, g.bottom + g.height);
            font.descent = std::max<LONG>(font.descent, -g.bottom);
            font.glyphs.emplace(number, std::move(g));
        }
        const int64_t pairs = in.number();
        for (int64_t i = 0; i < pairs && in.ok(); ++i) {
            const auto first = static_cast<uint32_t>(in.number());
            const auto second = static_cast<uint32_t>(in.number());
            font.kerning[{first, second}] = in.number();
        }
        if (in.ok()) fonts.push_back(std::move(font));
    }
    if (!in.ok()) trace("GpiCharStringAt: the glyph sheet is cut short; some fonts are missing\n");
    return fonts;
}

const std::vector<SheetFont>& sheet() {
    static const std::vector<SheetFont>* const fonts = new std::vector<SheetFont>(readSheet());
    return *fonts;
}

// The sheet's font for a definition: the one drawn for that face, extent and width, else the
// nearest extent of the face.
const SheetFont* fontFor(const FontDefinition& definition) {
    const LONG height = definition.maxBaselineExt > 0 ? definition.maxBaselineExt : defaultBaselineExt;
    const LONG width = std::max<LONG>(definition.aveCharWidth, 0);
    const SheetFont* best = nullptr;
    for (const SheetFont& font : sheet()) {
        if (font.serif == definition.serif && font.height == height && font.width == width) return &font;
        if (best == nullptr || std::abs(font.height - height) < std::abs(best->height - height)) best = &font;
    }
    if (best != nullptr) TRACE_ONCE("GpiCharStringAt: a font the glyph sheet lacks; the nearest is used\n");
    return best;
}

const FontDefinition& currentDefinition(const PresentationSpace& space) {
    const FontDefinition* font = space.fonts.find(space.currentFont);
    return font == nullptr ? defaultFont : *font;
}

struct Placed {
    const Glyph* glyph;
    int64_t x64;
};

// The glyphs of a text and their pen positions; *end is where the pen stops.
std::vector<Placed> layOut(const SheetFont& font, const char* text, LONG count, int64_t* end) {
    std::vector<Placed> out;
    int64_t pen = 0;
    uint32_t previous = 0;
    bool any = false;
    for (LONG i = 0; i < count;) {
        uint32_t number = 0;
        LONG taken = 0;
        for (const auto& [sequence, glyph] : font.ligatures) {
            const auto length = static_cast<LONG>(sequence.size());
            if (length <= count - i && std::memcmp(text + i, sequence.data(), sequence.size()) == 0) {
                number = glyph;
                taken = length;
                break;
            }
        }
        if (taken == 0) {
            int code = static_cast<unsigned char>(text[i]);
            if (code < firstCode || code > lastCode) {
                TRACE_ONCE("GpiCharStringAt: a character beyond the glyph sheet's; drawn as '?'\n");
                code = '?';
            }
            number = font.glyphOf[code - firstCode];
            taken = 1;
        }
        if (any) {
            auto kern = font.kerning.find({previous, number});
            if (kern != font.kerning.end()) pen += kern->second;
        }
        auto glyph = font.glyphs.find(number);
        if (glyph != font.glyphs.end()) {
            out.push_back(Placed{&glyph->second, pen});
            pen += glyph->second.advance;
        }
        previous = number;
        any = true;
        i += taken;
    }
    *end = pen;
    return out;
}

int64_t floorPel(int64_t x64) {
    return x64 >= 0 ? x64 / 64 : -((-x64 + 63) / 64);
}

}  // namespace

namespace platform_test {

bool currentFontExtents(HPS hps, FontExtents* extents) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || extents == nullptr) return false;
    const SheetFont* font = fontFor(currentDefinition(*space));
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
    const size_t faceLength = strnlen(attrs->szFacename, sizeof(attrs->szFacename));
    const bool known = faceLength == 7 && std::strncmp(attrs->szFacename, "Tms Rmn", 7) == 0;
    if (!known) {
        TRACE_ONCE("GpiCreateLogFont: unknown face; a serif face is used\n");
    }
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
    const SheetFont* font = fontFor(currentDefinition(*space));
    if (font == nullptr) return GPI_ERROR;
    int64_t end = 0;
    const std::vector<Placed> placed = layOut(*font, text, count, &end);
    // The pen ends where the desktop's metrics put it: the whole advance rounded.
    space->position.x = at.x + static_cast<LONG>(floorPel(end + 32));
    QImage& image = *canvas.image;
    if (image.isNull()) return GPI_OK;
    QRgb value = 0xFF000000;
    colourValue(space->colour, &value);
    const int64_t width = image.width(), height = image.height();
    int64_t x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        const int64_t left = at.x + floorPel(p.x64) + g.left;
        const int64_t bottom = at.y + g.bottom;
        for (LONG y = 0; y < g.height; ++y) {
            const int64_t py = bottom + y;
            if (py < 0 || py >= height) continue;
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(height - 1 - py)));
            for (LONG x = 0; x < g.width; ++x) {
                const int64_t px = left + x;
                if (px < 0 || px >= width || g.ink[static_cast<size_t>(y * g.width + x)] == 0) continue;
                row[px] = value;
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
            }
        }
    }
    if (canvas.window != NULLHANDLE && x1 >= 0) {
        canvasChanged(canvas, static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1 + 1),
                      static_cast<LONG>(y1 + 1));
    }
    return GPI_OK;
}
