// SPDX-License-Identifier: MIT
// The process's one sound device, kept by a thread of its own: opened ahead of the first tone
// (or at it) to know that there is one, then open only while there is something to play, so a
// quiet game costs the sound server and SDL nothing. Tones wait in a short queue and the device's
// own thread renders each whole (ToneMixer), starting a fixed delay after it was asked for, or
// right after the tone before it; the caller never waits for a tone, for SDL or for the device.
// Callable from any thread.
#pragma once

#include "platform/os2def.h"

namespace SoundEngine {

// Starts opening the device unless it is open, opening or known to be missing.
void prepare();
// Queues a tone and returns at once. A tone that would start more than about half a second late
// is dropped; without an application or a sound device, tones are silent.
void request(ULONG frequency, ULONG durationMs);
// Waits until the device has opened, or is known to be missing, for the tones asked so far.
void settle();
// Closes the device as the application goes. An opener still waiting for its sound server is
// given up on, and beeps stay silent until it is done.
void shutdown();

}  // namespace SoundEngine
