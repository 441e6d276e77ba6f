// SPDX-License-Identifier: MIT
#include "prfini.h"

#include <algorithm>

namespace {

// A carriage return doesn't count as blank here; parse drops the one at a line's end itself.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, so it lives only as long as that text; a line of
// blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Bytes that would break a line or that the reader would not take back as they are.
bool isControl(unsigned char c) {
    // Bytes from 0x80 up pass, so UTF-8 text stays as it is.
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// The unsigned parameter keeps c >> 4 within the 16 digits; ']' (0x5D) becomes \x5D.
void appendHex(std::string* out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out->push_back('\\');
    out->push_back('x');
    out->push_back(digits[c >> 4]);
    out->push_back(digits[c & 0xF]);
}

enum class Field { App, Key, Value };

// Must stay the inverse of unescaped and fit how parse splits a line. A key needs the most care:
// parse cuts at the first '=', trims the key, and takes a leading '[', '#' or ';' for a section or
// comment, so the key " a=b" becomes \x20a\x3Db. A value runs to the line's end untrimmed and
// needs only the common escapes.
std::string escaped(std::string_view text, Field field) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool edge = i == 0 || i + 1 == text.size();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (isControl(c)) {
            appendHex(&out, c);
        } else if (field == Field::App && c == ']') {
            appendHex(&out, c);
        } else if (field == Field::Key &&
                   (c == '=' || (edge && isBlank(c)) || (i == 0 && (c == '[' || c == '#' || c == ';')))) {
            appendHex(&out, c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// On false, out holds whatever was decoded before the bad escape.
bool unescaped(std::string_view text, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out->push_back(text[i]);
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\':
                out->push_back('\\');
                break;
            case 'n':
                out->push_back('\n');
                break;
            case 'r':
                out->push_back('\r');
                break;
            case 'x': {
                // Here i is at the 'x' and both digits must exist: \x4 at the end of the text is
                // refused.
                if (i + 2 >= text.size()) return false;
                const int high = hexValue(text[i + 1]);
                const int low = hexValue(text[i + 2]);
                // \x00 is refused because the query functions read values as C strings, which
                // would end there.
                if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
                out->push_back(static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

// On failure out keeps the sections read so far, so the caller must discard it. An empty text is a
// valid, empty profile.
bool PrfIni::parse(std::string_view text, PrfIni* out, std::string* problem) {
    *out = PrfIni();
    std::size_t lineNumber = 0;
    auto fail = [&](const char* what) {
        *problem = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline; npos + 1 would wrap to 0 and read the same text
        // forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
            return fail("control characters");
        }
        const std::string_view content = trimmed(line);
        Line entry;
        entry.raw = std::string(line);
        // A comment or blank line belongs to the section above it, so removeApp takes it away too.
        if (content.empty() || content.front() == '#' || content.front() == ';') {
            (out->sections_.empty() ? out->preamble_ : out->sections_.back().lines)
                .push_back(std::move(entry));
            continue;
        }
        if (content.front() == '[') {
            // Shorter than three characters means an empty name, as in "[]".
            if (content.size() < 3 || content.back() != ']')
                return fail("not a section, key=value or comment");
            Section section;
            if (!unescaped(content.substr(1, content.size() - 2), &section.name)) return fail("bad escape");
            section.raw = entry.raw;
            out->sections_.push_back(std::move(section));
            continue;
        }
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) return fail("not a section, key=value or comment");
        if (out->sections_.empty()) return fail("key before any section");
        // Searched again in the untrimmed line, because the value keeps its blanks: "  a= b "
        // gives key "a" and value " b ".
        const std::size_t rawEquals = line.find('=');
        entry.pair = true;
        if (!unescaped(trimmed(line.substr(0, rawEquals)), &entry.key) ||
            !unescaped(line.substr(rawEquals + 1), &entry.value)) {
            return fail("bad escape");
        }
        if (entry.key.empty()) return fail("empty key");
        out->sections_.back().lines.push_back(std::move(entry));
    }
    return true;
}

// When the last section of that name lacks the key, earlier ones are searched too. The pointer
// goes into the vectors and is valid only until lines or sections are added or removed.
PrfIni::Line* PrfIni::findPair(std::string_view app, std::string_view key) {
    // The last one counts when a hand-edited file repeats a key or an application.
    for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
        if (section->name != app) continue;
        for (auto line = section->lines.rbegin(); line != section->lines.rend(); ++line) {
            if (line->pair && line->key == key) return &*line;
        }
    }
    return nullptr;
}

const std::string* PrfIni::value(std::string_view app, std::string_view key) const {
    // findPair only searches, so the cast lets the const lookup share it without changing
    // anything.
    const Line* line = const_cast<PrfIni*>(this)->findPair(app, key);
    return line != nullptr ? &line->value : nullptr;
}

// app and key must not be empty: parse would refuse the "[]" or "=value" line written for them.
void PrfIni::set(std::string_view app, std::string_view key, std::string_view value) {
    const std::string raw = escaped(key, Field::Key) + "=" + escaped(value, Field::Value);
    if (Line* line = findPair(app, key)) {
        line->value = std::string(value);
        // text() writes raw alone, so it must change together with value.
        line->raw = raw;
        return;
    }
    Section* target = nullptr;
    for (auto& section : sections_) {
        // No break: the last section of that name wins, as in findPair.
        if (section.name == app) target = &section;
    }
    if (target == nullptr) {
        std::vector<Line>& before = sections_.empty() ? preamble_ : sections_.back().lines;
        // Sets the new section off with one blank line, unless one is there or nothing precedes
        // it.
        if (!before.empty() && !trimmed(before.back().raw).empty()) before.push_back(Line());
        sections_.push_back(Section{std::string(app), "[" + escaped(app, Field::App) + "]", {}});
        target = &sections_.back();
    }
    // After the last key, so that trailing comments and blank lines stay at the end.
    auto at =
        std::find_if(target->lines.rbegin(), target->lines.rend(), [](const Line& l) { return l.pair; });
    // base() is the place just after the pair found; without a pair it is the start, directly
    // under the section header.
    target->lines.insert(at.base(), Line{true, std::string(key), std::string(value), raw});
}

bool PrfIni::remove(std::string_view app, std::string_view key) {
    bool removed = false;
    for (auto& section : sections_) {
        if (section.name != app) continue;
        // Every repeat goes, or an earlier one would become the value again.
        removed |= std::erase_if(section.lines, [&](const Line& l) { return l.pair && l.key == key; }) > 0;
    }
    return removed;
}

bool PrfIni::removeApp(std::string_view app) {
    return std::erase_if(sections_, [&](const Section& s) { return s.name == app; }) > 0;
}

// Each line gets a plain newline, even if the file read had CRLF ends or no final newline.
std::string PrfIni::text() const {
    std::string out;
    for (const Line& line : preamble_) out += line.raw + "\n";
    for (const Section& section : sections_) {
        out += section.raw + "\n";
        for (const Line& line : section.lines) out += line.raw + "\n";
    }
    return out;
}
