// SPDX-License-Identifier: MIT
#include "platform/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Starts, watches and stops one child process, and ties a process's life to its parent's. A Child
// holds at most one process: start ends the former one first, running reaps it without blocking,
// and end asks, waits and finally kills. A parent puts parentMark into the child's environment,
// and the child hands that variable's name to endWithParent. startAgain replaces the running
// program with a fresh copy of itself instead of making a child.
extern char** environ;

namespace platform_process {

Child::~Child() {
    end();
}

bool Child::start(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& variable, const std::string& value, std::string* error,
                  const std::vector<std::string>& more) {
    end();
    exitCode_ = 0;
    // The pointers refer into the caller's strings, and the program is not added: arguments must
    // begin with argv[0].
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // This environment with the variables set (each in place of one of its name).
    std::vector<std::string> settings{variable + "=" + value};
    settings.insert(settings.end(), more.begin(), more.end());
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const bool replaced =
            std::any_of(settings.begin(), settings.end(), [entry](const std::string& setting) {
                // The length takes in the '=', so "A=1" compares two characters and replaces "A=x"
                // but leaves "AB=x" alone.
                const std::size_t name = setting.find('=') + 1;
                return std::strncmp(*entry, setting.c_str(), name) == 0;
            });
        if (!replaced) envp.push_back(*entry);
    }
    for (const std::string& setting : settings) envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (failed != 0) {
        *error = std::strerror(failed);
        return false;
    }
    pid_ = child;
    return true;
}

// Each call may reap the child, which sets pid_ to -1; the exit code then stays in exitCode_, with
// -1 for a child ended by a signal.
bool Child::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    if (done == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

// SIGTERM first, then up to three seconds of polling every 5 ms; after that SIGKILL and a blocking
// wait, so no zombie is left.
void Child::end() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            exitCode_ = -1;
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string parentMark() {
    return std::to_string(getpid());
}

void endWithParent(const char* variable) {
    const char* mark = std::getenv(variable);
    if (mark == nullptr) return;
    const long parent = std::strtol(mark, nullptr, 10);
    // A process further down inherits the variable too, but its parent has another id, so it is
    // not tied.
    if (parent <= 0 || parent != static_cast<long>(getppid())) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the line above: then this one is an orphan already.
    if (getppid() != static_cast<pid_t>(parent)) raise(SIGTERM);
}

// Comes back only when execv failed; on success the new image runs under the same process id.
void startAgain(const std::vector<std::string>& arguments, std::string* error) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    *error = std::strerror(errno);
}

}  // namespace platform_process
