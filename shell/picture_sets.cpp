// SPDX-License-Identifier: MIT
#include "shell/picture_sets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Finds the folder of picture sets from the program's own place, lists the sets in it and turns a
// set's name into a path. File system errors give empty or shorter results and no exception, and
// an empty folder carries through: it lists no sets, so no name is found.
std::string pictureSetsFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path here = program.parent_path();
    for (const fs::path& candidate : {here / "share/torvan/sets", here / TORVAN_PROGRAM_TO_DATA / "sets"}) {
        if (fs::is_directory(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

std::vector<std::string> listPictureSets(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    std::error_code error;
    // A failure while reading on ends the loop, and the names found so far are still returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".")) continue;
        std::error_code ignored;
        if (fs::is_directory(it->path(), ignored) && fs::is_regular_file(it->path() / "initial.txt", ignored))
            names.push_back(name);
    }
    // A directory is read in no particular order, so sorting keeps the printed list steady.
    std::sort(names.begin(), names.end());
    return names;
}

std::string pictureSetPath(const std::string& folder, const std::string& name, std::string* error) {
    // The path is made from the listed entry, never from the name as given.
    const std::vector<std::string> names = listPictureSets(folder);
    // The match is exact, including upper and lower case.
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
        *error = "no picture set \"" + name + "\" (torvan --sets lists them)";
        return {};
    }
    return (fs::path(folder) / *found).string();
}
