// SPDX-License-Identifier: MIT
#include "temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

namespace kit_temporaries {

namespace {

// Builds temporary file names that carry the writer's pid, tells leftover ones by that pid, and
// writes text out in full. The layout is built in newName and checked in stale, so both must
// change together.
constexpr std::string_view kMark = ".tmp-";

bool processRuns(pid_t pid) {
    // Signal 0 sends nothing and only checks the pid; EPERM means the process exists but may not
    // be signalled.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string randomSuffix() {
    static std::mt19937 random(std::random_device{}());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The bound is inclusive: 63 bytes with the terminating null give indexes 0 to 61.
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix) c = letters[pick(random)];
    return suffix;
}

}  // namespace

std::string prefixOf(std::string_view name) {
    return std::string(name) + std::string(kMark);
}

std::string newName(std::string_view name) {
    return prefixOf(name) + std::to_string(::getpid()) + "-" + randomSuffix();
}

bool stale(std::string_view entry, std::string_view name) {
    std::size_t start = 0;
    if (!name.empty()) {
        const std::string prefix = prefixOf(name);
        if (!entry.starts_with(prefix)) return false;
        start = prefix.size();
    } else {
        // The last mark counts, as the name itself may contain one.
        const std::size_t mark = entry.rfind(kMark);
        if (mark == std::string_view::npos || mark == 0) return false;
        start = mark + kMark.size();
    }
    const std::string_view rest = entry.substr(start);
    const std::size_t dash = rest.find('-');
    // For "12-abcdef" the dash is at 2 and 9 - 2 - 1 leaves 6; "1a-abcdef" fails the digit test.
    if (dash == std::string_view::npos || dash == 0 || rest.size() - dash - 1 != 6 ||
        rest.find_first_not_of("0123456789") != dash) {
        return false;
    }
    const long pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
    // To kill, 0 would mean the caller's process group.
    if (pid <= 0 || pid > INT_MAX) return false;
    return pid == ::getpid() || !processRuns(static_cast<pid_t>(pid));
}

bool writeAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // Zero counts as failure too, so the loop cannot spin without progress.
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace kit_temporaries
