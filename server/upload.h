// SPDX-License-Identifier: MIT
// What an uploaded recording is before it is replayed: readable or not, and which game it holds.
#pragma once

#include <string>
#include <vector>

namespace hallserver {

struct Upload {
    // The refusal in the desktop's words; empty when the file can be played.
    std::string problem;
    // SHA-256 of the file's bytes: the name the recording is stored under.
    std::string contentHash;
    // SHA-256 of the inputs alone, with their ticks: a game is its inputs, so the same game with
    // another stored holder or best in its ending is the same game.
    std::string gameHash;
};

Upload examine(const std::vector<unsigned char>& bytes);

// A holder's name as the game's name entry takes it: 1 to 15 printable ASCII characters.
bool validName(const std::string& name);

}  // namespace hallserver
