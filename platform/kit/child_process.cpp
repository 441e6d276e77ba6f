// SPDX-License-Identifier: MIT
#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string_view>

extern char** environ;

bool ChildProcesses::start(const std::string& program, const std::vector<std::string>& arguments,
                           std::string* error, const std::vector<std::string>& variables) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // This environment less the variables given, then those.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry = *variable;
        const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const std::string& given) {
            const std::size_t name = given.find('=');
            return entry.substr(0, entry.find('=')) == std::string_view(given).substr(0, name);
        });
        if (!replaced) environment.emplace_back(entry);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (failed != 0) {
        *error = std::strerror(failed);
        return false;
    }
    running_.push_back(child);
    return true;
}

void ChildProcesses::reapEnded() {
    std::erase_if(running_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}
