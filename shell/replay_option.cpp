// SPDX-License-Identifier: MIT
#include "shell/replay_option.h"

#include <cstring>

bool findReplayOption(int argc, char* argv[], std::string* name, std::string* error) {
    name->clear();
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr) continue;
        if (std::strcmp(argument, "--") == 0) break;
        if (std::strncmp(argument, "--replay=", 9) == 0) {
            *name = argument + 9;
        } else if (std::strcmp(argument, "--replay") == 0) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                *name = "";
            } else {
                *name = argv[++i];
            }
        } else {
            continue;
        }
        if (name->empty()) {
            *error = "--replay needs best, last or a recording's file name";
            return false;
        }
    }
    return true;
}
