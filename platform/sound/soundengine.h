// SPDX-License-Identifier: MIT
// The process's one sound device, opened at the first tone and kept open until the application
// goes. Tones wait in a short queue and the device's own thread renders them one after another,
// each whole, so the caller never waits for a tone or for the device.
#pragma once

#include "platform/os2def.h"

namespace SoundEngine {

// Queues a tone and returns at once. A tone that would start more than about half a second late
// is dropped; without an application or a sound device, tones are silent.
void request(ULONG frequency, ULONG durationMs);
// Waits until the device has opened, or is known to be missing, for the tones asked so far.
void settle();

}  // namespace SoundEngine
