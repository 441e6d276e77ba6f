// SPDX-License-Identifier: MIT
// The text of a profile: applications holding keys with string values. It keeps the file's
// order, comments and untouched lines, so that writing it back changes only what was set.
//
// Format: "[app]" starts an application, "key=value" lines follow; '#' or ';' starts a comment.
// Keys are trimmed of blanks, values are kept byte for byte. A backslash escapes what would
// break a line: \\ \n \r and \xHH.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class PrfIni {
public:
    // Reads a profile's text; false, with a short reason in *problem, when it is not one.
    static bool parse(std::string_view text, PrfIni* out, std::string* problem);

    // The value stored under app and key, or null.
    const std::string* value(std::string_view app, std::string_view key) const;
    // Stores a value, replacing the one there.
    void set(std::string_view app, std::string_view key, std::string_view value);
    // Removes a key; false when it was not there.
    bool remove(std::string_view app, std::string_view key);
    // Removes an application and all its keys; false when it was not there.
    bool removeApp(std::string_view app);
    // The profile as it is written to its file.
    std::string text() const;

private:
    struct Line {
        bool pair = false;
        std::string key;
        std::string value;
        std::string raw;  // the line as read or written, without its end
    };
    struct Section {
        std::string name;
        std::string raw;
        std::vector<Line> lines;
    };

    Line* findPair(std::string_view app, std::string_view key);

    std::vector<Line> preamble_;
    std::vector<Section> sections_;
};
