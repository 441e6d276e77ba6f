// SPDX-License-Identifier: MIT
// Gamepads as keys: through SDL's game controller API, polled on the message thread. The D-pad
// and the left stick give the arrow keys, A (south) Enter, B (east) Esc, Start P and Back Home;
// each is pressed and released as a key is, with the key state that WinGetPhysKeyState reports.
#pragma once

#include "platform/os2def.h"

class QString;

// Readies the controllers whose key messages go to the client window. SDL is loaded, and its
// joystick and game controller subsystems started, off the message thread when a controller can
// be there: a second after the first paint if the kernel has a joystick or gamepad device then,
// or when one appears in /dev/input; after that a poll timer reads them. Controllers may come
// and go at any time. Without SDL or its devices nothing changes but one trace line.
BOOL gamepadOpen(HWND client);
// Reads every controller now (the poll timer calls this): plugs and unplugs, and key messages
// for whatever changed since the last poll. Starts SDL's controllers first, and waits for that,
// if they were not running yet.
void gamepadPoll();
// Releases the keys still held, closes the controllers and ends only the subsystems it started.
void gamepadClose();
// How many controllers are open.
int gamepadCount();
// Whether the kernel's input devices, as the folder (/sys/class/input) lists them, include a
// joystick or a gamepad.
bool gamepadMayBeThere(const QString& sysInput);

// The stick's dead zone: an axis moves the paddle once it is this far from the middle (of 32767).
inline constexpr int gamepadDeadZone = 12000;
