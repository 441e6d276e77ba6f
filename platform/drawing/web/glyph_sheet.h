// SPDX-License-Identifier: MIT
// The glyph sheet the browser build draws its text from: each font of the game with its glyphs'
// ink and advances, its pair kerning and ligatures, as tools/torvan_glyphs draws them with the
// desktop's fonts; and the text laid out from it as the desktop's toolkit lays it out. Plain
// C++, so that the tool checks the very reader and layout the browser uses.
//
// The file: "TVGL" and the number of fonts (32-bit little-endian numbers throughout); per font:
// serif (1/0), the maximum baseline extent and the average width asked, the glyph of each
// character from the space to '~' (95), the ligatures (a count; each its length, its characters
// and its glyph), the glyphs (a count; each its number, advance in 1/64 pel, the ink's box from the
// pen (left, bottom, width, height; y up) and the ink, a byte a pel, bottom row first), the kerning
// pairs (a count; each first glyph, second glyph, 1/64 pel).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace glyph_sheet {

constexpr int firstCode = 0x20;
constexpr int lastCode = 0x7E;

struct Glyph {
    int64_t advance = 0;  // 1/64 pel
    int32_t left = 0, bottom = 0, width = 0, height = 0;
    std::vector<unsigned char> ink;  // width x height, bottom row first
};

struct Font {
    bool serif = false;
    int32_t height = 0;
    int32_t width = 0;
    uint32_t glyphOf[lastCode - firstCode + 1] = {};
    std::vector<std::pair<std::string, uint32_t>> ligatures;  // the longest first
    std::map<uint32_t, Glyph> glyphs;
    std::map<std::pair<uint32_t, uint32_t>, int64_t> kerning;
    int32_t ascent = 0, descent = 0;  // of the ink
};

// The fonts of a sheet; *complete false when it is cut short or damaged (the fonts read whole are
// kept).
std::vector<Font> read(const std::string& bytes, bool* complete);

struct Placed {
    const Glyph* glyph;
    int64_t x64;  // the pen, 1/64 pel from the text's start
};

// The glyphs of a text and their pen positions; *end is where the pen stops (1/64 pel). A byte
// outside the sheet's characters is drawn as '?'; *foreign is set when there was one.
std::vector<Placed> layOut(const Font& font, const char* text, int64_t count, int64_t* end, bool* foreign);

// The pel a pen position falls in (each glyph is drawn from there), and the whole advance as the
// desktop's metrics round it.
inline int64_t pelOf(int64_t x64) {
    return x64 >= 0 ? x64 / 64 : -((-x64 + 63) / 64);
}
inline int64_t roundedAdvance(int64_t x64) {
    return pelOf(x64 + 32);
}

}  // namespace glyph_sheet
