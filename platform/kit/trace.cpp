// SPDX-License-Identifier: MIT
#include "platform/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool traceEnabled() {
    // Read once, at the first trace; a later change of the variable has no effect.
    static const bool enabled = [] {
        const char* value = std::getenv("TORVAN_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

}  // namespace

void trace(const char* text) {
    if (text == nullptr || !traceEnabled()) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void traceOnce(bool& told, std::string_view text) {
    if (told) return;
    told = true;
    // The view need not end in a null, so it is copied into a string first.
    trace(std::string(text).c_str());
}
