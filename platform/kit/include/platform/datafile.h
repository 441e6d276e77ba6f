// SPDX-License-Identifier: MIT
// Files the program keeps for the user outside the profile: its data folder, atomic writes and
// bounded reads.
#pragma once

#include <string>
#include <vector>

// The folder for the program's data of this kind: $XDG_DATA_HOME/torvan/KIND, else
// ~/.local/share/torvan/KIND. Not created here.
std::string userDataFolder(const char* kind);
// Replaces the file with the bytes at once, making its folder first: a crash leaves the old file
// or the new one. False with a reason in *error.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
// Reads a whole file of at most maxBytes. False with a reason in *error (missing, unreadable,
// larger than maxBytes).
bool readWholeFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>* bytes,
                   std::string* error);
