// SPDX-License-Identifier: MIT
// The sound device ahead of the first beep.
#pragma once

// Starts opening the sound device (SDL is loaded then, not before) on a thread of its own and
// returns at once, so that the first beep is heard as soon as any other. Does nothing when the
// device is open, opening or known to be missing; without an application beeps stay silent.
void soundPrepare();
