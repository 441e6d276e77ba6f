// SPDX-License-Identifier: MIT
#include "glyph_sheet.h"

#include <algorithm>
#include <cstring>

namespace glyph_sheet {

namespace {

// Turns the bytes of a glyph sheet into fonts, and a text into glyphs with pen positions. The
// reader moves through the bytes once and its first failure sticks: it jumps to the end, so later
// numbers come out as 0 and the loops stop on ok(). A font reaches the caller only when read
// whole. Laying out then works on one such font and relies on the ligature order set while
// reading. The reader holds a reference, so the bytes must outlive it.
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
        // The cast restores the sign: bytes FE FF FF FF give -2, as a kerning or a bottom below
        // the baseline needs.
        return static_cast<int32_t>(v);
    }
    std::string text(int64_t length) {
        // at_ never passes the size, so the subtraction cannot wrap; the sign is tested first
        // because the cast would turn -1 into a huge length.
        if (length < 0 || static_cast<uint64_t>(length) > bytes_.size() - at_) {
            fail();
            return {};
        }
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

// Sides beyond this are no glyph of a text font.
constexpr int64_t maxSide = 1024;

}  // namespace

std::vector<Font> read(const std::string& bytes, bool* complete) {
    std::vector<Font> fonts;
    *complete = false;
    if (bytes.compare(0, 4, "TVGL") != 0) return fonts;
    Reader in(bytes);
    in.text(4);
    const int64_t count = in.number();
    for (int64_t f = 0; f < count && in.ok(); ++f) {
        Font font;
        font.serif = in.number() != 0;
        font.height = static_cast<int32_t>(in.number());
        font.width = static_cast<int32_t>(in.number());
        for (uint32_t& glyph : font.glyphOf) glyph = static_cast<uint32_t>(in.number());
        const int64_t ligatures = in.number();
        for (int64_t i = 0; i < ligatures && in.ok(); ++i) {
            std::string sequence = in.text(in.number());
            const auto glyph = static_cast<uint32_t>(in.number());
            // An entry without characters is dropped only after its glyph number is read, which
            // keeps the reader in step.
            if (!sequence.empty()) font.ligatures.emplace_back(std::move(sequence), glyph);
        }
        // layOut takes the first sequence that fits, so "ffi" must stand before "ff"; equal
        // lengths keep the sheet's order.
        std::stable_sort(font.ligatures.begin(), font.ligatures.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        const int64_t glyphs = in.number();
        for (int64_t i = 0; i < glyphs && in.ok(); ++i) {
            const auto number = static_cast<uint32_t>(in.number());
            Glyph g;
            g.advance = in.number();
            g.left = static_cast<int32_t>(in.number());
            g.bottom = static_cast<int32_t>(in.number());
            const int64_t width = in.number(), height = in.number();
            if (width < 0 || height < 0 || width > maxSide || height > maxSide) {
                // A negative length always fails, which marks the sheet damaged and keeps this
                // font out of the result.
                in.text(-1);
                break;
            }
            g.width = static_cast<int32_t>(width);
            g.height = static_cast<int32_t>(height);
            const std::string ink = in.text(width * height);
            g.ink.assign(ink.begin(), ink.end());
            if (g.width > 0 && g.height > 0) {
                // Blank glyphs do not count. Ink with bottom -3 and height 10 gives ascent 7 and
                // descent 3.
                font.ascent = std::max(font.ascent, g.bottom + g.height);
                font.descent = std::max(font.descent, -g.bottom);
            }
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
    *complete = in.ok();
    return fonts;
}

// The result points into font.glyphs, so the font must outlive it unchanged. *foreign is only ever
// set, so the caller clears it first; *end is written even for an empty text.
std::vector<Placed> layOut(const Font& font, const char* text, int64_t count, int64_t* end, bool* foreign) {
    std::vector<Placed> out;
    int64_t pen = 0;
    uint32_t previous = 0;
    bool any = false;
    for (int64_t i = 0; i < count;) {
        uint32_t number = 0;
        int64_t taken = 0;
        for (const auto& [sequence, glyph] : font.ligatures) {
            const auto length = static_cast<int64_t>(sequence.size());
            if (length <= count - i && std::memcmp(text + i, sequence.data(), sequence.size()) == 0) {
                number = glyph;
                taken = length;
                break;
            }
        }
        if (taken == 0) {
            int code = static_cast<unsigned char>(text[i]);
            if (code < firstCode || code > lastCode) {
                *foreign = true;
                code = '?';
            }
            number = font.glyphOf[code - firstCode];
            taken = 1;
        }
        if (any) {
            // Pairs are looked up by glyph number, so a ligature kerns as one glyph with its
            // neighbours.
            auto kern = font.kerning.find({previous, number});
            if (kern != font.kerning.end()) pen += kern->second;
        }
        // A number without a glyph places nothing and adds no advance, yet still counts as the
        // previous one for kerning.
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

}  // namespace glyph_sheet
