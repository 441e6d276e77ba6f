// SPDX-License-Identifier: MIT
// Files a reader must not take: a pipe (opening it for reading blocks until a writer comes), a
// link to /dev/zero (endless bytes), a folder, and a regular file larger than the reader's cap.
// Also a record of a folder's entries, to show that a reader changed nothing.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace special_files {

enum class Kind { Pipe, ZeroLink, Folder, OverLarge };

inline const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Pipe:
            return "Pipe";
        case Kind::ZeroLink:
            return "ZeroLink";
        case Kind::Folder:
            return "Folder";
        case Kind::OverLarge:
            return "OverLarge";
    }
    return "?";
}

inline const std::vector<Kind>& allKinds() {
    static const std::vector<Kind> kinds = {Kind::Pipe, Kind::ZeroLink, Kind::Folder, Kind::OverLarge};
    return kinds;
}

// Makes path a file of the kind; false when it could not. An over-large file starts with head and
// is sparse up to size bytes (no disk is spent on the hole).
inline bool make(const std::string& path, Kind kind, uint64_t size = 0, const std::string& head = {}) {
    switch (kind) {
        case Kind::Pipe:
            return mkfifo(path.c_str(), 0644) == 0;
        case Kind::ZeroLink:
            return symlink("/dev/zero", path.c_str()) == 0;
        case Kind::Folder:
            return mkdir(path.c_str(), 0755) == 0;
        case Kind::OverLarge: {
            {
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(head.data(), static_cast<std::streamsize>(head.size()));
                if (!out) return false;
            }
            return truncate(path.c_str(), static_cast<off_t>(std::max<uint64_t>(size, head.size()))) == 0;
        }
    }
    return false;
}

// One line per entry of the folder and its subfolders, links not followed: name, type, size,
// modification time in nanoseconds. Equal records: nothing was made, removed or written.
inline std::string record(const std::string& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        const long long mtime =
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
        lines.push_back(entry.path().string() + " " + std::to_string(info.st_mode) + " " +
                        std::to_string(info.st_size) + " " + std::to_string(mtime));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace special_files
