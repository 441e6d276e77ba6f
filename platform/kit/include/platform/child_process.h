// SPDX-License-Identifier: MIT
// A program this one starts and is answerable for: started without a shell, watched until it
// ends, waited for so that no zombie stays, and ended with the one that started it.
#pragma once

#include <string>
#include <vector>

namespace platform_process {

class Child {
public:
    Child() = default;
    // Ends it, if it still runs.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts program with the arguments (the first is its name) and the environment variable
    // variable=value beside this one's, and the more ("NAME=value" each); false with *error when
    // it did not start. A running child is ended first.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& variable, const std::string& value, std::string* error,
               const std::vector<std::string>& more = {});
    // Whether it runs; once it has ended it is waited for, and exitCode tells how it ended.
    bool running();
    // What its exit gave: its exit code, or -1 when a signal ended it; 0 before it ended.
    int exitCode() const { return exitCode_; }
    int pid() const { return pid_; }
    // Asks it to end and waits for it (a moment, then it is killed).
    void end();

private:
    int pid_ = -1;
    int exitCode_ = 0;
};

// The value a child of ours started with variable set finds there: the pid of the one that started it.
std::string parentMark();
// In a child started with variable set to parentMark(): it ends when its parent does, also when
// the parent is killed. Nothing when the variable is unset or names another process.
void endWithParent(const char* variable);

// Replaces this process with this same program, started again with the arguments (the first is
// its name); returns only when that failed, with *error.
void startAgain(const std::vector<std::string>& arguments, std::string* error);

}  // namespace platform_process
