// SPDX-License-Identifier: MIT
// Text from outside (a file name, a path) as a one-line message may show it: a newline or another
// control byte in it would break the line or drive the terminal, so each is written as an escape.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string shownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    return shown;
}
