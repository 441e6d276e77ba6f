// SPDX-License-Identifier: MIT
// Gamepads as keys: through SDL's game controller API, polled on the message thread. The D-pad
// and the left stick give the arrow keys, A (south) Enter, B (east) Esc, Start P and Back Home;
// each is pressed and released as a key is, with the key state that WinGetPhysKeyState reports.
#pragma once

#include "platform/os2def.h"

// Starts SDL's joystick and game controller subsystems and a poll timer whose key messages go to
// the client window. Controllers may come and go at any time. Without SDL's devices nothing
// changes but one trace line. FALSE when the subsystems could not start.
BOOL gamepadOpen(HWND client);
// Reads every controller now (the poll timer calls this): plugs and unplugs, and key messages
// for whatever changed since the last poll.
void gamepadPoll();
// Releases the keys still held, closes the controllers and ends only the subsystems it started.
void gamepadClose();
// How many controllers are open.
int gamepadCount();

// The stick's dead zone: an axis moves the paddle once it is this far from the middle (of 32767).
inline constexpr int gamepadDeadZone = 12000;
