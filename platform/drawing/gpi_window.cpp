// SPDX-License-Identifier: MIT
// Presentation spaces on client windows: drawing goes into the window's retained picture and the
// window shows each changed rectangle.
#include "gpi_state.h"
#include "platform/trace.h"
#include "window_internal.h"

using namespace platform_gpi;

namespace {

// A space for the window, the picture found once: a released one from the pool when there is one
// (its handle stays in the table, dead meanwhile), else a new one.
HPS openWindowSpace(HWND hwnd, SpaceKind kind) {
    QImage* picture = platform_internal::clientPicture(hwnd);
    if (picture == nullptr) return NULLHANDLE;
    State& s = state();
    s.hooks = WindowHooks{&platform_internal::clientPicture, &platform_internal::clientPictureChanged,
                          &platform_internal::windowsGone};
    HPS hps = NULLHANDLE;
    PresentationSpace* space = nullptr;
    while (s.pooled > 0 && space == nullptr) {
        hps = s.pool[--s.pooled];
        space = s.spaces.find(hps);
    }
    if (space == nullptr) {
        hps = s.spaces.add(PresentationSpace{});
        space = s.spaces.find(hps);
        if (space == nullptr) return NULLHANDLE;
    } else {
        // As fresh as a new one.
        space->colour = CLR_DEFAULT;
        space->position = POINTL{0, 0};
        space->fonts.clear();
        space->currentFont = LCID_DEFAULT;
        space->live = true;
    }
    space->kind = kind;
    space->window = hwnd;
    space->picture = picture;
    space->windowsGoneAt = platform_internal::windowsGone();
    return hps;
}

BOOL closeWindowSpace(HPS hps, SpaceKind kind) {
    PresentationSpace* space = findSpace(hps);
    if (space == nullptr || space->kind != kind) return FALSE;
    State& s = state();
    if (s.pooled == State::poolCapacity) {
        s.spaces.erase(hps);
        return TRUE;
    }
    space->live = false;
    space->picture = nullptr;
    s.pool[s.pooled++] = hps;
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
        const QImage* picture = findSpace(paint)->picture;
        *updateRect = RECTL{0, 0, picture->width(), picture->height()};
    }
    platform_internal::clientValidated(hwnd);
    return paint;
}

BOOL WinEndPaint(HPS hps) {
    return closeWindowSpace(hps, SpaceKind::WindowPaint);
}
