// SPDX-License-Identifier: MIT
// State of the browser's window services, shared by their sources (web/win_web*.cpp).
#pragma once

#include <QImage>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/handle_table.h"
#include "platform/win.h"
#include "window_internal.h"

namespace platform_internal {

enum class WindowKind { Frame, Client, Menu };

struct WindowRecord {
    HWND handle = 0;
    WindowKind kind = WindowKind::Client;
    HWND parent = 0;
    HWND frame = 0;
    PFNWP procedure = nullptr;
    QImage picture;          // kind Client: the retained picture
    bool paintOwed = false;  // kind Client: a WM_PAINT is due
    // kind Client: the rectangle changed since the canvas was last given it (picture rows, top first)
    int dirtyLeft = 0, dirtyTop = 0, dirtyRight = 0, dirtyBottom = 0;
    bool pointerOver = false;
    POINTL pointer = {0, 0};
    bool fullScreen = false;
    std::map<USHORT, USHORT> itemAttributes;  // kind Menu
};

struct TimerRecord {
    HWND hwnd = 0;
    ULONG id = 0;
    double period = 0;
    double due = 0;
    bool tickUnread = false;
    ULONG firedAt = 0;
};

constexpr HWND firstWindowHandle = 0x00010000;
constexpr HWND lastWindowHandle = 0x7E000000;

struct WindowServices {
    bool up = false;
    HAB anchor = 0;
    HMQ queueHandle = 0;
    std::deque<QMSG> queue;
    std::map<std::string, PFNWP> classes;
    HandleTable<std::unique_ptr<WindowRecord>, HWND> windows{firstWindowHandle, lastWindowHandle};
    std::map<std::pair<HWND, ULONG>, TimerRecord> timers;
    bool keyDown[256] = {};
    HWND client = 0;  // the page's one client window
    int dispatching = 0;
    // An answer of the page's message box, 0 while none came.
    ULONG boxAnswer = 0;
    // A test holds the clock: timers tick only when it asks, a round of every timer at a time.
    bool clockHeld = false;
    unsigned ticksAsked = 0;
    bool tickRoundOut = false;
};

WindowServices* services();
WindowRecord* windowRecord(HWND hwnd);
void enqueue(const QMSG& message);
ULONG messageTime();
// Milliseconds of the steady clock.
double steadyNow();

// Takes in what the page has gathered (keys, pointer, focus, menu commands, box answers, pads) and
// marks the timers that are due.
void pumpPage();
// Waits for the page's next event or the next timer, at most maxMs.
void waitForPage(double maxMs);
// Gives the page's canvas what changed of the client's picture.
void presentClient(WindowRecord& client);
// After a message is dispatched (from startedAt, steady clock): the canvas, and the test
// observer's count of ticks and their cost.
void afterDispatch(const QMSG& message, double startedAt);

// The page's side (web/win_web_page.cpp).
void pageCreateFrame(const char* title, ULONG resourceId, bool withMenu);
void pageSetTitle(const char* title);
void pageSetClientSize(int width, int height);
void pageMenuAttributes(USHORT id, USHORT attributes);
void pageShowBox(const char* text, const char* caption, ULONG style);
void pageCloseBox();
void pageSetOverlay(const RECTL* area, const char* text, bool table, LONG highlighted, ULONG dimmed);
bool pageSetFullScreen(bool on);
int pageZoom();
void pageFirstPaint();
void pageTimerTick(unsigned count, double milliseconds);
void pageTicksDone();

}  // namespace platform_internal
