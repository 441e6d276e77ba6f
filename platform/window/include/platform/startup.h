// SPDX-License-Identifier: MIT
// Work that waits until the window has shown its first picture.
#pragma once

#include <functional>

#include "platform/os2def.h"

// Calls call on the message thread once, right after the client window's first paint has
// reached the screen; never if the window goes first.
void afterFirstPaint(HWND client, std::function<void()> call);
