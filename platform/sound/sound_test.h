// SPDX-License-Identifier: MIT
// Test-only observation of the sound service: the tones the program asked for.
// Nothing outside platform/ and tests/ uses this.
#pragma once

#include <vector>

#include "platform/os2def.h"

namespace platform_test {

struct Tone {
    ULONG frequency;
    ULONG durationMs;
};

// The DosBeep calls since the last clear, in order, the last 256 of them (recorded whether or
// not a device plays them). Callable while other threads beep.
std::vector<Tone> requestedTones();
void clearRequestedTones();
// Waits until every tone asked so far is queued in the open sound device or known to be silent.
void settleTones();

}  // namespace platform_test
