// SPDX-License-Identifier: MIT
// Draws every glyph the game's text can use with the desktop's own text drawing (the drawing
// services over Qt and the desktop's fonts) into a glyph sheet (platform/drawing/web/glyph_sheet.h),
// which the browser build draws its text from: the same pels without the fonts. Each glyph is kept
// as its ink and its advance, with the fonts' kerning and ligatures as Qt lays text out; the sheet
// is read back and the game's texts laid out from it with the browser's own code, against the
// desktop's drawing of them; no file is written when a pel differs.
//
//   torvan_glyphs FILE
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "glyph_sheet.h"
#include "gpi_state.h"
#include "gpi_test.h"
#include "graphics/draw_helpers.h"
#include "platform/gpi.h"
#include "platform/win.h"

namespace {

// The fonts the game selects: the text font, the grid's smaller one, and the default font.
struct FontSpec {
    bool defined;
    LONG height;
    LONG width;
};
constexpr FontSpec fonts[] = {{true, 20, 7}, {true, 16, 5}, {false, 16, 0}};

constexpr int firstCode = 0x20;
constexpr int lastCode = 0x7E;

constexpr LONG canvasWidth = 640;
constexpr LONG canvasHeight = 96;
constexpr POINTL origin{48, 40};

struct Canvas {
    HDC dc = NULLHANDLE;
    HPS ps = NULLHANDLE;
    HBITMAP bitmap = NULLHANDLE;

    explicit Canvas(HAB hab) {
        dc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL page{canvasWidth, canvasHeight};
        ps = GpiCreatePS(hab, dc, &page, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        header.cx = canvasWidth;
        header.cy = canvasHeight;
        header.cPlanes = 1;
        header.cBitCount = 24;
        bitmap = GpiCreateBitmap(ps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(ps, bitmap);
    }
    ~Canvas() {
        GpiSetBitmap(ps, NULLHANDLE);
        GpiDeleteBitmap(bitmap);
        GpiDestroyPS(ps);
        DevCloseDC(dc);
    }
    void select(const FontSpec& font) {
        if (font.defined)
            selectFont(ps, "Tms Rmn", font.height, font.width);
        else
            selectFont(ps, nullptr, 0, 0);
    }
    void clear() {
        GpiSetColor(ps, CLR_BLACK);
        POINTL corner{0, 0};
        GpiMove(ps, &corner);
        corner = POINTL{canvasWidth - 1, canvasHeight - 1};
        GpiBox(ps, DRO_FILL, &corner, 0, 0);
    }
    // Draws the text in white on black; the advance is where the current position ends.
    LONG draw(const std::string& text) {
        clear();
        GpiSetColor(ps, CLR_WHITE);
        POINTL at = origin;
        GpiCharStringAt(ps, &at, static_cast<LONG>(text.size()), text.c_str());
        return platform_gpi::findSpace(ps)->position.x - origin.x;
    }
    // Ink as 0/1, bottom row first.
    std::vector<unsigned char> ink() {
        const LONG stride = (canvasWidth * 3 + 3) / 4 * 4;
        std::vector<BYTE> rows(static_cast<size_t>(stride * canvasHeight));
        std::vector<BYTE> table(sizeof(BITMAPINFO2));
        auto* info = reinterpret_cast<BITMAPINFO2*>(table.data());
        info->cbFix = sizeof(BITMAPINFOHEADER2);
        info->cx = canvasWidth;
        info->cy = canvasHeight;
        info->cPlanes = 1;
        info->cBitCount = 24;
        GpiQueryBitmapBits(ps, 0, canvasHeight, rows.data(), info);
        std::vector<unsigned char> out(static_cast<size_t>(canvasWidth * canvasHeight));
        for (LONG y = 0; y < canvasHeight; ++y)
            for (LONG x = 0; x < canvasWidth; ++x) out[y * canvasWidth + x] = rows[y * stride + x * 3] != 0;
        return out;
    }
};

// A text as Qt lays it out for the current font: the glyphs and their pen positions in 1/64 pel.
struct Shaped {
    std::vector<quint32> glyphs;
    std::vector<int64_t> x;
};

Shaped shape(const QFont& font, const std::string& text) {
    Shaped out;
    QTextLayout layout(QString::fromUtf8(text.c_str()), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    (void)line;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            out.glyphs.push_back(indexes[i]);
            out.x.push_back(std::llround(positions[i].x() * 64));
        }
    }
    return out;
}

// One glyph's ink as Qt's painter draws it with the pen at a whole pel.
struct Ink {
    LONG left = 0, bottom = 0, width = 0, height = 0;  // the box from the pen, PM axes
    std::vector<unsigned char> pels;                   // width x height, bottom row first
};

Ink inkOf(const QRawFont& raw, quint32 glyph) {
    QImage image(canvasWidth, canvasHeight, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    {
        QPainter painter(&image);
        painter.setPen(QColor(Qt::white));
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(QPointF(origin.x, canvasHeight - origin.y), run);
    }
    Ink ink;
    LONG x0 = canvasWidth, y0 = canvasHeight, x1 = -1, y1 = -1;
    auto lit = [&](LONG x, LONG y) {  // PM coordinates
        return (reinterpret_cast<const QRgb*>(image.constScanLine(canvasHeight - 1 - y))[x] & 0xFFFFFF) != 0;
    };
    for (LONG y = 0; y < canvasHeight; ++y)
        for (LONG x = 0; x < canvasWidth; ++x)
            if (lit(x, y))
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    if (x1 < 0) return ink;
    ink.left = x0 - origin.x;
    ink.bottom = y0 - origin.y;
    ink.width = x1 - x0 + 1;
    ink.height = y1 - y0 + 1;
    for (LONG y = y0; y <= y1; ++y)
        for (LONG x = x0; x <= x1; ++x) ink.pels.push_back(lit(x, y));
    return ink;
}

// The sheet's view of one font: glyph by character, ligatures, advances and pair kerning.
struct FontSheet {
    std::map<int, quint32> glyphOf;            // character -> glyph
    std::map<std::string, quint32> ligatures;  // characters -> the one glyph they become
    std::map<quint32, int64_t> advance;        // glyph -> advance, 1/64 pel
    std::map<std::pair<quint32, quint32>, int64_t> kerning;
    std::map<quint32, Ink> inks;

    const Ink& ink(const QRawFont& raw, quint32 glyph) {
        auto it = inks.find(glyph);
        if (it == inks.end()) it = inks.emplace(glyph, inkOf(raw, glyph)).first;
        return it->second;
    }
};

FontSheet buildSheet(const QFont& font) {
    FontSheet sheet;
    for (int c = firstCode; c <= lastCode; ++c) {
        const Shaped one = shape(font, std::string(1, static_cast<char>(c)) + "|");
        sheet.glyphOf[c] = one.glyphs[0];
        sheet.advance[one.glyphs[0]] = one.x[1] - one.x[0];
    }
    const quint32 bar = sheet.glyphOf['|'];
    for (int a = firstCode; a <= lastCode; ++a) {
        for (int b = firstCode; b <= lastCode; ++b) {
            const std::string pair{static_cast<char>(a), static_cast<char>(b)};
            const Shaped two = shape(font, pair + "|");
            if (two.glyphs.size() == 2) {
                // A ligature; its advance is up to the bar (whose own kerning is taken as none).
                sheet.ligatures[pair] = two.glyphs[0];
                sheet.advance[two.glyphs[0]] = two.x[1] - two.x[0];
                continue;
            }
            const int64_t kern = two.x[1] - two.x[0] - sheet.advance.at(sheet.glyphOf[a]);
            if (kern != 0) sheet.kerning[{sheet.glyphOf[a], sheet.glyphOf[b]}] = kern;
        }
    }
    (void)bar;
    for (const char* triple : {"ffi", "ffl"}) {
        const Shaped three = shape(font, std::string(triple) + "|");
        if (three.glyphs.size() == 2) {
            sheet.ligatures[triple] = three.glyphs[0];
            sheet.advance[three.glyphs[0]] = three.x[1] - three.x[0];
        }
    }
    return sheet;
}

// The text drawn as the browser build draws it, from the sheet as read back: white ink on black,
// bottom row first.
std::vector<unsigned char> compose(const glyph_sheet::Font& font, const std::string& text, LONG* advance) {
    std::vector<unsigned char> out(static_cast<size_t>(canvasWidth * canvasHeight));
    int64_t end = 0;
    bool foreign = false;
    for (const glyph_sheet::Placed& p :
         glyph_sheet::layOut(font, text.data(), static_cast<int64_t>(text.size()), &end, &foreign)) {
        const glyph_sheet::Glyph& g = *p.glyph;
        const int64_t pen = origin.x + glyph_sheet::pelOf(p.x64);
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                const int64_t px = pen + g.left + x, py = origin.y + g.bottom + y;
                if (g.ink[static_cast<size_t>(y * g.width + x)] && px >= 0 && px < canvasWidth && py >= 0 &&
                    py < canvasHeight)
                    out[static_cast<size_t>(py * canvasWidth + px)] = 1;
            }
    }
    *advance = static_cast<LONG>(glyph_sheet::roundedAdvance(end));
    return out;
}

// What the game writes: its own texts, numbers and names from the grid's letters.
std::vector<std::string> checkedTexts() {
    std::vector<std::string> texts = {
        "TORVAN version 1.11",
        " Score : 0",
        " Score : 1234567890",
        "High Score : 200 by Default",
        "High Score is Empty",
        "High Score Name Entry.",
        "END",
        "BS",
        "Level 1",
        "Stage",
        "Ball",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "abcdefghijklmnopqrstuvwxyz",
        "0123456789",
        "!\"#$%&'()*+,-./",
        ":;<=>?@[\\]^_`{|}~",
        "AVAWATAYLTLYFAPAVaWaTaYaToTrTe",
        "Wo We Yo Ye Va Ve Ta Te",
        "ff fi fl ffi",
    };
    std::string all;
    for (int c = firstCode; c <= lastCode; ++c) all += static_cast<char>(c);
    texts.push_back(all.substr(0, 48));
    texts.push_back(all.substr(48));
    for (int a = 'A'; a <= 'Z'; ++a) {
        std::string pairs;
        for (int b = 'A'; b <= 'Z'; ++b) pairs += {static_cast<char>(a), static_cast<char>(b)};
        texts.push_back(pairs.substr(0, 26));
        texts.push_back(pairs.substr(26));
    }
    return texts;
}

void put32(std::string& out, int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvan_glyphs FILE\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const HAB hab = WinInitialize(0);
    if (hab == 0) return 1;
    int failures = 0;
    std::string sheet = "TVGL";
    put32(sheet, std::size(fonts));
    {
        Canvas canvas(hab);
        for (const FontSpec& font : fonts) {
            canvas.select(font);
            QFont qtFont;
            platform_test::currentQtFont(canvas.ps, &qtFont);
            const QRawFont raw = QRawFont::fromFont(qtFont);
            FontSheet glyphs = buildSheet(qtFont);
            put32(sheet, font.defined ? 1 : 0);
            put32(sheet, font.height);
            put32(sheet, font.width);
            for (int c = firstCode; c <= lastCode; ++c) put32(sheet, glyphs.glyphOf.at(c));
            put32(sheet, static_cast<int64_t>(glyphs.ligatures.size()));
            for (const auto& [sequence, glyph] : glyphs.ligatures) {
                put32(sheet, static_cast<int64_t>(sequence.size()));
                sheet += sequence;
                put32(sheet, glyph);
            }
            put32(sheet, static_cast<int64_t>(glyphs.advance.size()));
            for (const auto& [glyph, advance] : glyphs.advance) {
                const Ink& g = glyphs.ink(raw, glyph);
                for (int64_t v : {int64_t{glyph}, advance, int64_t{g.left}, int64_t{g.bottom},
                                  int64_t{g.width}, int64_t{g.height}})
                    put32(sheet, v);
                sheet.append(g.pels.begin(), g.pels.end());
            }
            put32(sheet, static_cast<int64_t>(glyphs.kerning.size()));
            for (const auto& [pair, kern] : glyphs.kerning) {
                put32(sheet, pair.first);
                put32(sheet, pair.second);
                put32(sheet, kern);
            }
        }
        // The sheet as the browser reads it, and the game's texts as the browser lays them out
        // from it, against the desktop's own drawing of them.
        bool complete = false;
        const std::vector<glyph_sheet::Font> read = glyph_sheet::read(sheet, &complete);
        if (!complete || read.size() != std::size(fonts)) {
            std::fprintf(stderr, "torvan_glyphs: the sheet does not read back whole\n");
            ++failures;
        }
        std::vector<std::string> texts = checkedTexts();
        if (const char* only = std::getenv("TORVAN_GLYPHS_ONLY")) texts = {only};
        for (size_t f = 0; f < read.size(); ++f) {
            canvas.select(fonts[f]);
            for (const std::string& text : texts) {
                const LONG drawnAdvance = canvas.draw(text);
                const std::vector<unsigned char> drawn = canvas.ink();
                LONG composedAdvance = 0;
                const std::vector<unsigned char> composed = compose(read[f], text, &composedAdvance);
                if (composed == drawn && composedAdvance == drawnAdvance) continue;
                std::fprintf(stderr,
                             "torvan_glyphs: font %ld/%ld: \"%s\" differs when drawn from the sheet (advance "
                             "%ld, drawn %ld)\n",
                             static_cast<long>(fonts[f].height), static_cast<long>(fonts[f].width),
                             text.c_str(), static_cast<long>(composedAdvance),
                             static_cast<long>(drawnAdvance));
                ++failures;
            }
        }
    }
    WinTerminate(hab);
    if (failures != 0) return 1;
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(sheet.data(), 1, sheet.size(), out) != sheet.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "torvan_glyphs: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
