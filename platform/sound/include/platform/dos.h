// SPDX-License-Identifier: MIT
// System services: the beep.
#pragma once

#include "platform/os2def.h"

constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_INVALID_FREQUENCY = 395;
// The pitches a beep may have (Hz).
constexpr ULONG beepMinFrequency = 0x25;
constexpr ULONG beepMaxFrequency = 0x7FFF;

// Plays a tone of the frequency (Hz) and length (ms) without blocking, from any thread; silent
// without a sound device. Each tone is heard a fixed short delay after its call, or right after
// the tone before it: tones sound whole, one after another, and keep the spacing of their calls.
// One that would start more than about half a second late is dropped. ERROR_INVALID_FREQUENCY
// outside the pitch range.
APIRET DosBeep(ULONG frequency, ULONG durationMs);
