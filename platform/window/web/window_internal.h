// SPDX-License-Identifier: MIT
// Shared inside the platform services only, in the browser: what the drawing and help services
// reach of the window's.
#pragma once

#include <QImage>

#include "platform/os2def.h"

namespace platform_internal {

// The retained picture of a client window (32-bit pels, the client's size, top row first); null
// when hwnd is no client window. Drawing on the window changes this picture.
QImage* clientPicture(HWND hwnd);
// A rectangle of the retained picture changed (origin lower left, y up, upper-right exclusive);
// the page's canvas shows it when the dispatch of the current message ends.
void clientPictureChanged(HWND hwnd, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);
// How many windows have been destroyed so far: a client's picture found before stays where it is
// while this is unchanged.
unsigned windowsGone();
// The client has been repainted (WinBeginPaint): no WM_PAINT is owed any more.
void clientValidated(HWND hwnd);
// Whether the window services are up (WinInitialize done, WinTerminate not yet).
bool windowServicesUp();
// Answers a message sent to a handle of another service (a help instance); false when hwnd is
// none of its handles.
using HandleMessageAnswerer = bool (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result);
void setHandleMessageAnswerer(HandleMessageAnswerer answerer);
// F1: the help service shows the panel for the page menu's item under the pointer (0: none, the
// window's own panel); null while no help instance is associated.
using HelpKeyAnswerer = void (*)(USHORT item);
void setHelpKeyAnswerer(HelpKeyAnswerer answerer);

}  // namespace platform_internal
