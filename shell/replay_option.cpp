// SPDX-License-Identifier: MIT
#include "shell/replay_option.h"

#include <cstring>
#include <string_view>

namespace {

// Scans the arguments for one option in the forms "--x NAME" and "--x=NAME"; the public finders
// below differ only in the option and the wording they pass. The scan goes on after a match, so
// the last of several wins, and a lone "--" ends it. An empty name stops it with false and *error
// set.
bool findNamedOption(int argc, char* argv[], std::string_view option, std::string* name, std::string* error,
                     std::string_view needs = "best, last or a recording's file name") {
    name->clear();
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument.size() > option.size() && argument.starts_with(option) &&
            argument[option.size()] == '=') {
            *name = argument.substr(option.size() + 1);
        } else if (argument == option) {
            // The next argument is taken whatever it looks like, and ++i keeps it from being
            // scanned as an option itself.
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                *name = "";
            } else {
                *name = argv[++i];
            }
        } else {
            continue;
        }
        // Catches "--replay=" as well as a "--replay" with nothing after it.
        if (name->empty()) {
            *error = std::string(option) + " needs " + std::string(needs);
            return false;
        }
    }
    return true;
}

}  // namespace

bool findReplayOption(int argc, char* argv[], std::string* name, std::string* error) {
    return findNamedOption(argc, argv, "--replay", name, error);
}

bool findVerifyOption(int argc, char* argv[], std::string* name, std::string* error) {
    return findNamedOption(argc, argv, "--verify", name, error);
}

bool findShareOption(int argc, char* argv[], std::string* name, std::string* error) {
    return findNamedOption(argc, argv, "--share", name, error);
}

bool findToOption(int argc, char* argv[], std::string* address, std::string* error) {
    return findNamedOption(argc, argv, "--to", address, error,
                           "a hall server's address, as http://127.0.0.1:8080");
}
