// SPDX-License-Identifier: MIT
// The browser starts no programs: a replay from the hall is refused with the reason, and nothing
// runs to be watched or ended.
#include "platform/child_process.h"

namespace platform_process {

Child::~Child() = default;

bool Child::start(const std::string&, const std::vector<std::string>&, const std::string&, const std::string&,
                  std::string* error, const std::vector<std::string>&) {
    *error = "the browser starts no other program";
    return false;
}

bool Child::running() {
    return false;
}

void Child::end() {}

std::string parentMark() {
    return {};
}

void endWithParent(const char*) {}

void startAgain(const std::vector<std::string>&, std::string* error) {
    *error = "the browser starts no program again";
}

}  // namespace platform_process
