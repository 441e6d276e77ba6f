// SPDX-License-Identifier: MIT
// Shared inside the platform services only; includes Qt.
#pragma once

#include <QImage>
#include <QString>

#include "platform/os2def.h"

namespace platform_internal {

// The retained picture of a client window (Format_RGB32, the client's size, top row first as Qt
// keeps it); null when hwnd is no client window. Drawing on the window changes this picture.
QImage* clientPicture(HWND hwnd);
// A rectangle of the retained picture changed (PM coordinates: origin lower left, y up,
// upper-right exclusive); the window shows it when the dispatch of the current message ends.
void clientPictureChanged(HWND hwnd, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);
// How many windows have been destroyed so far (and how often the services went down): a client's
// picture found before stays where it is while this is unchanged.
unsigned windowsGone();
// The client has been repainted (WinBeginPaint): no WM_PAINT is owed any more.
void clientValidated(HWND hwnd);
// The Qt widget of a frame window, or null.
class QWidget* frameWidget(HWND frame);
// Whether the window services are up (WinInitialize done, WinTerminate not yet).
bool windowServicesUp();
// Answers a message sent to a handle of another service (a help instance); false when hwnd is
// none of its handles.
using HandleMessageAnswerer = bool (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result);
// WinSendMsg asks this first; the help service sets it when it makes its first instance, so the
// window services need not know the help service.
void setHandleMessageAnswerer(HandleMessageAnswerer answerer);
// Converts a program text (UTF-8) for Qt.
inline QString fromProgramText(PCSZ text, int length = -1) {
    return QString::fromUtf8(text, length);
}

}  // namespace platform_internal
