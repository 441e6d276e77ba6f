// SPDX-License-Identifier: MIT
// The program's trace sink.
#pragma once

#include <string_view>

// Takes a trace text; silent unless TORVAN_TRACE=1 is set, then the text goes to standard error.
void trace(const char* text);
// Traces the text unless told is set, and sets it: one line for a condition, however often it
// comes back.
void traceOnce(bool& told, std::string_view text);
// Traces the text the first time this line runs in the process.
#define TRACE_ONCE(text)                   \
    do {                                   \
        static bool traceOnceTold = false; \
        traceOnce(traceOnceTold, (text));  \
    } while (false)
