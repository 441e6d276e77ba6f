// SPDX-License-Identifier: MIT
// A game's ending as another process does it, for the tests that run several at once.
//   game_hall_writer HALL-FOLDER PROFILE
// reads one command a line from standard input and answers each with one line:
//   "hall SCORE"       enters a game of that score in the hall: "entered FILE", "outranked" or "failed WHY"
//   "best SCORE NAME"  stores the high score as the ending's END does: "stored", "kept" or "failed"
//   game_hall_writer HALL-FOLDER PROFILE --until-killed
// enters games of scores from a fixed sequence, one after another, printing "ready" after the first.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <random>
#include <string>

#include "game/hall.h"
#include "game/replay_file.h"
#include "platform/prf.h"

namespace {

std::vector<unsigned char> recordingOf(int score) {
    replay::Recording recording;
    recording.ending.score = score;
    // Some weight, so that the write is not over before a kill can reach it.
    recording.records.resize(200);
    return replay::encode(recording);
}

std::string enterGame(const std::string& folder, int score) {
    std::string file;
    std::string error;
    if (!hall::enter(folder, score, 1, std::time(nullptr), "P" + std::to_string(score), recordingOf(score),
                     &file, &error))
        return "failed " + error;
    return file.empty() ? "outranked" : "entered " + file;
}

std::string storeBest(const std::string& profileName, int score, const std::string& name) {
    HINI profile = PrfOpenProfile(0, profileName.c_str());
    if (profile == NULLHANDLE) return "failed";
    BOOL stored = FALSE;
    const BOOL written =
        PrfWriteProfileIfHigher(profile, "torvan", "hscore", score, "hsperson", name.c_str(), &stored);
    PrfCloseProfile(profile);
    if (!written) return "failed";
    return stored ? "stored" : "kept";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string folder = argv[1];
    const std::string profile = argv[2];
    if (argc == 4 && std::strcmp(argv[3], "--until-killed") == 0) {
        std::mt19937 random(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(getpid()));
        std::uniform_int_distribution<int> scores(1, 5000);
        for (bool first = true;; first = false) {
            enterGame(folder, scores(random));
            if (first) {
                std::puts("ready");
                std::fflush(stdout);
            }
        }
    }
    std::string command;
    while (std::cin >> command) {
        std::string answer;
        if (command == "hall") {
            int score = 0;
            std::cin >> score;
            answer = enterGame(folder, score);
        } else if (command == "best") {
            int score = 0;
            std::string name;
            std::cin >> score >> name;
            answer = storeBest(profile, score, name);
        } else {
            return 2;
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
