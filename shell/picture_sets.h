// SPDX-License-Identifier: MIT
// The command line's picture sets: the folders under the data folder's sets/, each with its own
// initial.txt and pictures.
#pragma once

#include <string>
#include <vector>

// The sets/ folder next to this program: share/torvan/sets of a build tree, or the installed
// data folder's (found from the program's own place); empty when neither is there.
std::string pictureSetsFolder();

// The sets in folder, sorted: the subfolders that hold an initial.txt.
std::vector<std::string> listPictureSets(const std::string& folder);

// The folder of the set called name, or empty with *error set when name is not one of the
// listed sets (a name with a slash or "..", or an unknown one).
std::string pictureSetPath(const std::string& folder, const std::string& name, std::string* error);
