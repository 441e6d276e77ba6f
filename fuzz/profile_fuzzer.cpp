// SPDX-License-Identifier: MIT
// Feeds each input as a profile's text to the reader PrfOpenProfile uses. When it is accepted, the
// values are checked against the file format, written back (as read, and rebuilt key by key through
// the writer) and read again: every value must come back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "prfini.h"

namespace {

using Name = std::pair<std::string, std::string>;  // application, key

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escapes of the format: \\ \n \r \xHH. An accepted file may hold no other.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size()) __builtin_trap();
        if (text[i] == '\\') {
            out.push_back('\\');
        } else if (text[i] == 'n') {
            out.push_back('\n');
        } else if (text[i] == 'r') {
            out.push_back('\r');
        } else if (text[i] == 'x' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            __builtin_trap();
        }
    }
    return out;
}

// The pairs of an accepted text, in file order, read straight from the format.
std::vector<std::pair<Name, std::string>> pairsOf(std::string_view text) {
    std::vector<std::pair<Name, std::string>> pairs;
    std::string app;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#' || content.front() == ';') continue;
        if (content.front() == '[') {
            app = decoded(content.substr(1, content.size() - 2));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) __builtin_trap();
        pairs.push_back({{app, decoded(trimmed(line.substr(0, equals)))}, decoded(line.substr(equals + 1))});
    }
    return pairs;
}

void expectValues(const PrfIni& ini, const std::map<Name, std::string>& values) {
    for (const auto& [name, value] : values) {
        const std::string* got = ini.value(name.first, name.second);
        if (got == nullptr || *got != value) __builtin_trap();
    }
}

PrfIni reread(const PrfIni& ini) {
    PrfIni again;
    std::string problem;
    if (!PrfIni::parse(ini.text(), &again, &problem)) __builtin_trap();
    return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PrfIni ini;
    std::string problem;
    if (!PrfIni::parse(text, &ini, &problem)) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }
    const auto pairs = pairsOf(text);
    std::map<Name, std::string> values;  // the last one of a repeated key counts
    for (const auto& [name, value] : pairs) values[name] = value;
    expectValues(ini, values);

    // Written back untouched: the same text and the same values.
    const PrfIni same = reread(ini);
    if (same.text() != ini.text()) __builtin_trap();
    expectValues(same, values);

    // Rebuilt through the writer, which has to escape whatever the values hold.
    PrfIni rebuilt;
    for (const auto& [name, value] : pairs) rebuilt.set(name.first, name.second, value);
    expectValues(rebuilt, values);
    expectValues(reread(rebuilt), values);

    // Every value replaced in place, reversed, so that each line is written anew among the old ones.
    PrfIni changed = ini;
    std::map<Name, std::string> reversed;
    for (const auto& [name, value] : values) {
        reversed[name] = std::string(value.rbegin(), value.rend());
        changed.set(name.first, name.second, reversed[name]);
    }
    expectValues(reread(changed), reversed);

    // And removed again: nothing of them is left.
    for (const auto& [name, value] : values) {
        if (!changed.remove(name.first, name.second)) __builtin_trap();
    }
    const PrfIni emptied = reread(changed);
    for (const auto& [name, value] : values) {
        if (emptied.value(name.first, name.second) != nullptr) __builtin_trap();
    }
    return 0;
}
