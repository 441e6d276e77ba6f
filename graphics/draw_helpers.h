// SPDX-License-Identifier: MIT
// Small drawing helpers around the game's window: frame sizing, the text font, framed outlines.
#pragma once

#include "platform/gpi.h"
#include "platform/os2def.h"

// Sizes and places the frame so that its client area is clientWidth x clientHeight, centred on the
// screen; on an axis where the frame does not fit, the frame starts at 0 and is as large as the
// screen. The success flag of the positioning.
BOOL fitFrameToClient(HWND frame, LONG clientWidth, LONG clientHeight);

// Makes the font face at height (maximum baseline extent) x width (average character width) current
// in ps under local id 1; a null face makes the default font current again and deletes id 1.
// Faces longer than 31 characters are cut to 31.
BOOL selectFont(HPS ps, const char* face, LONG height, LONG width);

// Draws the rectangle outline between two opposite corners (any order): darkColour on the left and
// top edges, lightColour on the right and bottom ones. Leaves the position at the lower-left corner
// and lightColour current.
LONG drawFrameRect(HPS ps, LONG x1, LONG y1, LONG x2, LONG y2, LONG lightColour, LONG darkColour);
