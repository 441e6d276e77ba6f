// SPDX-License-Identifier: MIT
// The data folders and whole-file reads of platform/datafile.h, the same for every host; the
// atomic writes are each host's own (datafile.cpp, web/datafile.cpp).
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/datafile.h"
#include "platform/regular_file.h"

std::string userDataFolder(const char* kind) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME is to be ignored, as the XDG base directory rules say.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/torvan/" + (kind != nullptr ? kind : "");
}

std::string pathInFolder(const std::string& folder, const char* name) {
    const std::string given = name != nullptr ? name : "";
    if (folder.empty() || given.empty() || given.front() == '/') return given;
    return folder.back() == '/' ? folder + given : folder + "/" + given;
}

bool readWholeFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>* bytes,
                   std::string* error) {
    using platform_file::OpenStatus;
    std::string contents;
    const OpenStatus status = platform_file::readRegularFile(path.c_str(), maxBytes, contents);
    bytes->assign(contents.begin(), contents.end());
    switch (status) {
        case OpenStatus::Opened:
            return true;
        case OpenStatus::Missing:
            *error = "cannot read " + path + ": No such file or directory";
            return false;
        case OpenStatus::TooLarge:
            *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        default:
            *error = "cannot read " + path + ": " + platform_file::describe(status);
            return false;
    }
}
