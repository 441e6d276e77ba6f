// SPDX-License-Identifier: MIT
// Presentation spaces on client windows: drawing goes into the window's retained picture and the
// window shows each changed rectangle.
#include "gpi_state.h"
#include "platform/trace.h"
#include "window_internal.h"

using namespace platform_gpi;

namespace {

HPS openWindowSpace(HWND hwnd, SpaceKind kind) {
    if (platform_internal::clientPicture(hwnd) == nullptr) return NULLHANDLE;
    state().hooks = WindowHooks{&platform_internal::clientPicture, &platform_internal::clientPictureChanged};
    PresentationSpace space;
    space.kind = kind;
    space.window = hwnd;
    return state().spaces.add(std::move(space));
}

BOOL closeWindowSpace(HPS hps, SpaceKind kind) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || space->kind != kind) return FALSE;
    state().spaces.erase(hps);
    return TRUE;
}

}  // namespace

HPS WinGetPS(HWND hwnd) {
    return openWindowSpace(hwnd, SpaceKind::Window);
}

BOOL WinReleasePS(HPS hps) {
    return closeWindowSpace(hps, SpaceKind::Window);
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL updateRect) {
    if (hps != NULLHANDLE) {
        TRACE_ONCE("WinBeginPaint: a given presentation space is not used; a fresh one is returned\n");
    }
    const HPS paint = openWindowSpace(hwnd, SpaceKind::WindowPaint);
    if (paint == NULLHANDLE) return NULLHANDLE;
    if (updateRect != nullptr) {
        // The whole client: the game repaints everything anyway.
        const QImage* picture = platform_internal::clientPicture(hwnd);
        *updateRect = RECTL{0, 0, picture->width(), picture->height()};
    }
    platform_internal::clientValidated(hwnd);
    return paint;
}

BOOL WinEndPaint(HPS hps) {
    return closeWindowSpace(hps, SpaceKind::WindowPaint);
}
