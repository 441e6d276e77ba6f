// SPDX-License-Identifier: MIT
// Programs started beside this one, each in a process of its own: they run on by themselves and
// are waited for once they have ended.
#pragma once

#include <string>
#include <vector>

class ChildProcesses {
public:
    // Starts program (a path, not looked up) with arguments, the first being its name as it sees
    // it, and this process's environment with the variables ("NAME=value") set over it. False
    // with the system's reason in *error when it did not start.
    bool start(const std::string& program, const std::vector<std::string>& arguments, std::string* error,
               const std::vector<std::string>& variables = {});
    // Waits for those that have ended, so that none lingers; the others run on.
    void reapEnded();
    // The processes started and not yet waited for, by their ids.
    const std::vector<int>& running() const { return running_; }

private:
    std::vector<int> running_;
};
