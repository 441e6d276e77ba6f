// SPDX-License-Identifier: MIT
// State of the window services shared by their sources (platform/win_*.cpp) and the offscreen
// test fixture; includes Qt.
#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QRegion>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/handle_table.h"
#include "platform/win.h"
#include "window_internal.h"

class QApplication;
class QMenu;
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
    // False when the set was full and became one rectangle around all: it now holds more pels
    // than were added.
    bool add(QRect rect);
    void clear() { count = 0; }
    // Whether every pel of the rectangle is in the set.
    bool covers(const QRect& rect) const;
};

struct WindowRecord {
    HWND handle = 0;
    WindowKind kind = WindowKind::Client;
    HWND parent = 0;
    HWND frame = 0;  // the frame this window belongs to (itself for a frame)
    PFNWP procedure = nullptr;
    FrameWidget* frameWidget = nullptr;    // kind Frame
    ClientWidget* clientWidget = nullptr;  // kind Client
    QMenuBar* menuBar = nullptr;           // kind Menu
    QImage picture;                        // kind Client: the retained picture
    bool paintOwed = false;                // kind Client: a WM_PAINT is due
    int zoom = 1;                          // kind Client: the factor it is shown at in a window
    bool fullScreen = false;               // kind Client: its frame fills the screen
    QRect windowGeometry;                  // kind Client: the frame's place before full screen
    QString overlayText;                   // kind Client: shown over the picture, not in it
    QRect overlayArea;                     // kind Client: the overlay's band, picture coordinates
    bool overlayTable = false;             // kind Client: the overlay text is lines in columns
    int overlayHighlight = -1;             // kind Client: the table's highlighted line (-1: none)
    ULONG overlayDimmed = 0;               // kind Client: the table's grey lines, a bit each
    QString badgeText;                     // kind Client: a small label over the picture
    QRect badgeArea;                       // kind Client: the band the label stands in, at its right
    bool pointerOver = false;              // kind Client: the pointer is over the widget
    POINTL pointer = {0, 0};               // kind Client: its last position, client pels
    // kind Client: the repaints the services asked for themselves, as the rectangles to paint
    // (widget coordinates); once more than the set holds, also exactly in ownBeyond.
    RectSet requested;
    bool ownOverflowed = false;
    QRegion ownBeyond;
    RectSet changes;  // kind Client: changed, not yet asked to be repainted (picture coordinates)
    std::map<USHORT, USHORT> itemAttributes;  // kind Menu: attributes by item id
    std::map<USHORT, QMenu*> submenus;        // kind Menu: the submenus of MIS_SUBMENU items by id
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

// Window handles run from first to last and then wrap; help instances have the handles above.
constexpr HWND firstWindowHandle = 0x00010000;
constexpr HWND lastWindowHandle = 0x7E000000;

struct WindowServices {
    bool up = false;
    bool ownsApplication = false;
    HAB anchor = 0;
    HMQ queueHandle = 0;
    std::deque<QMSG> queue;
    std::map<std::string, std::pair<PFNWP, ULONG>> classes;
    HandleTable<std::unique_ptr<WindowRecord>, HWND> windows{firstWindowHandle, lastWindowHandle};
    std::map<std::pair<HWND, ULONG>, TimerRecord> timers;
    HeldRelease heldRelease;
    bool keyDown[256] = {};
};

// The services' state; null while they are down.
WindowServices* services();
// The record of a window, or null.
WindowRecord* windowRecord(HWND hwnd);

// Counts windows going (destroyed, or every window at the services' end); see windowsGone().
void noteWindowsGone();
// Appends a message to the queue (no checks).
void enqueue(const QMSG& message);
// Takes (or only looks at) the first message for which accept holds, in the order: queued
// messages, then a due WM_PAINT, then an unread timer tick. False when there is none.
bool takeMessage(QMSG* out, bool remove, const std::function<bool(const QMSG&)>& accept);
// Whether a message matches a WinGetMsg/WinPeekMsg filter.
bool matchesFilter(const QMSG& message, HWND filter, ULONG first, ULONG last);
// Milliseconds since the services started, for QMSG::time.
ULONG messageTime();
// Records a message that reached the default window processing, while a test asks for that.
void noteDefaultProcessing(ULONG msg);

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
// Notes a repaint of a rectangle of the widget that the services ask for themselves (not yet asked
// of Qt).
void noteOwnUpdate(WindowRecord& client, const QRect& widgetRect);
// Whether a region to paint holds only repaints the services asked for; forgets them.
bool takeOwnUpdates(WindowRecord& client, const QRegion& region);
// Repaints a rectangle of the widget for a change of the services' own (not the program's
// drawing): no WM_PAINT is owed for it.
void askOwnRepaint(WindowRecord& client, const QRect& widgetRect);
// Whether a message is being dispatched (WinDispatchMsg is under way).
bool insideDispatch();
// Marks the dispatch of one message; at its end every client shows what changed meanwhile.
struct DispatchScope {
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
// Resizes a client's retained picture, keeping its lower-left content.
void resizeClientPicture(WindowRecord& client, int width, int height);
// How a client's picture lies in its widget: each pel a factor x factor block, the picture's
// top-left corner at offset (widget coordinates).
struct ClientView {
    int factor = 1;
    QPoint offset;
};
ClientView clientView(const WindowRecord& client);
// A rectangle of the picture (top row first) in widget coordinates.
QRect widgetRectOf(const WindowRecord& client, const QRect& pictureRect);
// The retained picture as it is shown: with the overlay when there is one.
QImage shownPicture(const WindowRecord& client);
// How far the frame reaches beyond the client on each side (left, top, right, bottom).
QMargins frameMargins(WindowRecord& frame);
// The largest factor at which a client of this size fits the available area around its frame.
int largestZoom(WindowRecord& frame, QSize clientSize);
// The client record of a frame, or null.
WindowRecord* clientOfFrame(HWND frame);
// A frame rectangle (Qt screen coordinates) moved as little as it takes into the available area.
QRect keptOnScreen(WindowRecord& frame, QRect outer);
// The window services' end for timers and held input.
void shutDownInput();

}  // namespace platform_internal
