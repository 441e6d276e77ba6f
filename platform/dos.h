// System services: the beep.
#pragma once

#include "platform/os2def.h"

// Plays a tone of the frequency (Hz) and length (ms) without blocking; silent without a sound device.
APIRET DosBeep(ULONG frequency, ULONG durationMs);
