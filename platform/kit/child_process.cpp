// SPDX-License-Identifier: MIT
#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

extern char** environ;

bool ChildProcesses::start(const std::string& program, const std::vector<std::string>& arguments,
                           std::string* error) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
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
