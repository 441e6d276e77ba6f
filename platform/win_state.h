// State of the window services shared by their sources (platform/win_*.cpp) and the offscreen
// test fixture; includes Qt.
#pragma once

#include <QImage>
#include <QRegion>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/internal.h"
#include "platform/win.h"

class QApplication;
class QMenuBar;
class QTimer;
class QWidget;
class FrameWidget;
class ClientWidget;

namespace platform_internal {

enum class WindowKind { Frame, Client, Menu };

// A few rectangles of a picture, each pel in at most one; neighbours are joined on the way in.
struct RectSet {
    static constexpr int capacity = 8;
    QRect rects[capacity];
    int count = 0;
    void add(QRect rect);
    void clear() { count = 0; }
};

struct WindowRecord {
    HWND handle = 0;
    WindowKind kind = WindowKind::Client;
    HWND parent = 0;
    HWND frame = 0;  // the frame this window belongs to (itself for a frame)
    PFNWP procedure = nullptr;
    FrameWidget* frameWidget = nullptr;       // kind Frame
    ClientWidget* clientWidget = nullptr;     // kind Client
    QMenuBar* menuBar = nullptr;              // kind Menu
    QImage picture;                           // kind Client: the retained picture
    bool paintOwed = false;                   // kind Client: a WM_PAINT is due
    QRegion ownUpdates;                       // kind Client: repaints the services asked for themselves
    RectSet requested;                        // kind Client: the same, as the rectangles to paint
    RectSet changes;                          // kind Client: changed, not yet asked to be repainted
    std::map<USHORT, USHORT> itemAttributes;  // kind Menu: attributes by item id
};

struct TimerRecord {
    HWND hwnd = 0;
    ULONG id = 0;
    QTimer* timer = nullptr;
    bool tickUnread = false;
    qint64 firedAt = 0;
};

struct HeldRelease {
    HWND client = 0;
    QMSG message{};
    int qtKey = 0;
    BYTE scan = 0;
    ulong releasedAt = 0;  // the Qt event's timestamp
    QTimer* timer = nullptr;
};

struct WindowServices {
    bool up = false;
    bool ownsApplication = false;
    HAB anchor = 0;
    HMQ queueHandle = 0;
    std::deque<QMSG> queue;
    std::map<std::string, std::pair<PFNWP, ULONG>> classes;
    std::map<HWND, std::unique_ptr<WindowRecord>> windows;
    std::map<std::pair<HWND, ULONG>, TimerRecord> timers;
    HeldRelease heldRelease;
    bool keyDown[256] = {};
    HWND nextHandle = 0x00010000;
};

// The services' state; null while they are down.
WindowServices* services();
// The record of a window, or null.
WindowRecord* windowRecord(HWND hwnd);

// Appends a message to the queue (no checks).
void enqueue(const QMSG& message);
// Takes (or only looks at) the first message for which accept holds, in the order: queued
// messages, then a due WM_PAINT, then an unread timer tick. False when there is none.
bool takeMessage(QMSG* out, bool remove, const std::function<bool(const QMSG&)>& accept);
// Whether a message matches a WinGetMsg/WinPeekMsg filter.
bool matchesFilter(const QMSG& message, HWND filter, ULONG first, ULONG last);
// Milliseconds since the services started, for QMSG::time.
ULONG messageTime();

// Builds the frame's Qt widgets and its menu and client records.
bool buildFrame(WindowRecord& frame, WindowRecord& client, WindowRecord* menu, PCSZ title, ULONG flags,
                ULONG resourceId);
// Answers a message sent to a menu handle.
MRESULT menuMessage(WindowRecord& menu, ULONG msg, MPARAM mp1, MPARAM mp2);
// Destroys the Qt widgets of a frame.
void destroyFrameWidgets(WindowRecord& frame);
// Drops every timer of a window.
void dropTimers(HWND hwnd);
// Delivers a key release that was held back to tell it from an auto-repeat pair.
void flushHeldKeyRelease();
// Marks every key up: the client lost the keyboard focus.
void forgetKeyState();
// The scan code given to a key event that carries no native one.
BYTE syntheticScanCode(int qtKey);
// A rectangle (Qt coordinates) of a client's picture changed: shown when the dispatch of the
// current message ends, at once outside a dispatch.
void noteClientChange(WindowRecord& client, const QRect& rect);
// Marks the dispatch of one message; at its end every client shows what changed meanwhile.
struct DispatchScope {
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
// Resizes a client's retained picture, keeping its lower-left content.
void resizeClientPicture(WindowRecord& client, int width, int height);
// The window services' end for timers and held input.
void shutDownInput();

}  // namespace platform_internal
