// SPDX-License-Identifier: MIT
// Files the program keeps for the user outside the profile: its data folder, atomic writes and
// bounded reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Tells the host that the program's files changed by other means than writeFileAtomically (the
// hall's folder, written by descriptor): the browser's host stores them then; nothing on the desktop.
void dataFilesChanged();

// The folder for the program's data of this kind: $XDG_DATA_HOME/torvan/KIND, else
// ~/.local/share/torvan/KIND. Not created here.
std::string userDataFolder(const char* kind);
// A file named in a data folder: name itself when folder is empty (the current folder) or name is
// empty or absolute, else folder/name.
std::string pathInFolder(const std::string& folder, const char* name);
// Replaces the file with the bytes at once, making its folder first: a crash leaves the old file
// or the new one. A file reached through a symbolic link is written where the link points; it keeps
// its permission bits, and one that is read-only to us is refused. Temporary files that killed
// writes left beside it are removed. False with a reason in *error.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string* error);
// Reads a whole regular file of at most maxBytes, never blocking on a pipe or a device. False with
// a reason in *error (missing, not a regular file, unreadable, larger than maxBytes).
bool readWholeFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>* bytes,
                   std::string* error);
