// SPDX-License-Identifier: MIT
// Writes profile values until it is killed: "start" := argv[2], then round after round one of
// eight keys gets the next numbered value, each round opening and closing the profile as the
// game does. Prints "ready" after its first write.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/prf.h"
#include "tests/platform/profile_numbered_value.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    long number = std::atol(argv[2]);
    HINI profile = PrfOpenProfile(0, argv[1]);
    if (profile == NULLHANDLE || !PrfWriteProfileString(profile, "writer", "start", argv[2])) return 1;
    PrfCloseProfile(profile);
    std::puts("ready");
    std::fflush(stdout);
    for (;; ++number) {
        profile = PrfOpenProfile(0, argv[1]);
        if (profile == NULLHANDLE) return 1;
        const std::string key = "k" + std::to_string(number % 8);
        if (!PrfWriteProfileString(profile, "writer", key.c_str(), numberedValue(number).c_str())) return 1;
        PrfCloseProfile(profile);
    }
}
