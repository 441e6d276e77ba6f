// SPDX-License-Identifier: MIT
// Window services in the browser: the application, the message queue and its order (queued
// messages, then a due WM_PAINT, then the earliest unread timer tick), windows and frames, timers
// on a steady clock, message boxes, and the client's picture shown in the page's canvas. The game's
// blocking loop stays as it is: waiting for a message gives the browser its turn (the build's
// ASYNCIFY), and the page's events are taken in when the wait ends.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gamepad.h"
#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "web_window.h"

namespace platform_internal {

namespace {

// Owned here: WinInitialize creates it and WinTerminate deletes it, together with the window
// records it holds. It is null before and after, so code that has called out to a window procedure
// must ask again before it uses the services.
WindowServices* theServices = nullptr;
// Raised when a frame is destroyed or the services end. A caller that remembers an earlier value
// can tell by comparing that windows may have gone in the meantime.
unsigned goneCount = 0;
// The steady clock's reading at WinInitialize; messageTime counts milliseconds from here.
double clockStart = 0;
HandleMessageAnswerer handleAnswerer = nullptr;
// The first paint's followers (afterFirstPaint), called once the canvas has shown a picture.
std::vector<std::function<void()>> firstPaintCalls;
// Set once and not reset by WinTerminate, so the followers wait for the first paint of the page's
// life, not of each frame.
bool firstPaintDone = false;

// The client's initial size, before the program sizes its frame, as on the desktop.
constexpr int shellClientWidth = 480;
constexpr int shellClientHeight = 360;

// Timer messages never stand in the queue. They are made from the timer's record when asked for
// and carry the time the tick was marked, not the time it is read.
QMSG timerMessage(const TimerRecord& timer) {
    return QMSG{timer.hwnd, WM_TIMER, MPFROMSHORT(static_cast<USHORT>(timer.id)), nullptr, timer.firedAt,
                {0, 0},     0};
}

// Menus have no window procedure; their item attributes live in the record and are answered from
// it. mp1 holds the item's id, mp2 the mask in its low half and the new bits in its high half.
MRESULT menuMessage(WindowRecord& menu, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != MM_SETITEMATTR && msg != MM_QUERYITEMATTR) {
        trace("menu: only MM_SETITEMATTR and MM_QUERYITEMATTR are supported\n");
        return nullptr;
    }
    const USHORT id = SHORT1FROMMP(mp1);
    auto it = menu.itemAttributes.find(id);
    if (it == menu.itemAttributes.end()) return msg == MM_SETITEMATTR ? MRFROMLONG(FALSE) : nullptr;
    USHORT& attributes = it->second;
    const USHORT mask = SHORT1FROMMP(mp2);
    if (msg == MM_QUERYITEMATTR) return MRFROMSHORT(attributes & mask);
    // Other bits are only traced: they are still stored below and passed to the page.
    if ((mask & ~(MIA_CHECKED | MIA_DISABLED)) != 0)
        trace("MM_SETITEMATTR: only checked and disabled are shown\n");
    // Bits inside the mask take the new value and the rest keep theirs. Attributes 0110 with mask
    // 0011 and new bits 0001 become 0101.
    attributes = static_cast<USHORT>((attributes & ~mask) | (SHORT2FROMMP(mp2) & mask));
    pageMenuAttributes(id, attributes);
    return MRFROMLONG(TRUE);
}

// Picks who answers: a menu from its record, a window without a procedure by the default, any
// other by its own procedure. The record is not touched after the procedure returns, since the
// procedure may have destroyed the window.
MRESULT deliver(WindowRecord& record, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (record.kind == WindowKind::Menu) return menuMessage(record, msg, mp1, mp2);
    if (record.procedure == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return record.procedure(hwnd, msg, mp1, mp2);
}

// A window filter also lets through messages of the window's children and, for a frame, of the
// windows that belong to it. A message whose window has no record fails any filter but the null
// one.
bool matchesFilter(const QMSG& message, HWND filter, ULONG first, ULONG last) {
    if (filter != NULLHANDLE && message.hwnd != filter) {
        const WindowRecord* record = windowRecord(message.hwnd);
        if (record == nullptr || (record->parent != filter && record->frame != filter)) return false;
    }
    if (first == 0 && last == 0) return true;
    if (first <= last) return message.msg >= first && message.msg <= last;
    // A range given backwards shuts out what lies between its ends: first 10 and last 5 accept 5
    // and 10 but refuse 7.
    return message.msg <= last || message.msg >= first;
}

// Copies the first acceptable message to out, and leaves out alone when there is none. Paints and
// ticks are made from flags in the records, so several invalidations before a read come out as one
// WM_PAINT. Without remove nothing changes, and the same message is found again next time.
bool takeMessage(QMSG* out, bool remove, const std::function<bool(const QMSG&)>& accept) {
    WindowServices* s = services();
    if (s == nullptr || s->queueHandle == 0) return false;
    for (auto it = s->queue.begin(); it != s->queue.end(); ++it) {
        if (!accept(*it)) continue;
        *out = *it;
        if (remove) s->queue.erase(it);
        return true;
    }
    for (auto& [handle, record] : s->windows) {
        if (record->kind != WindowKind::Client || !record->paintOwed) continue;
        QMSG paint{handle, WM_PAINT, nullptr, nullptr, messageTime(), {0, 0}, 0};
        if (!accept(paint)) continue;
        *out = paint;
        // Cleared when the message is taken, not when the painting ends, so an invalidation made
        // while the window paints owes a further paint.
        if (remove) record->paintOwed = false;
        return true;
    }
    TimerRecord* earliest = nullptr;
    for (auto& [key, timer] : s->timers) {
        if (!timer.tickUnread || !accept(timerMessage(timer))) continue;
        // The strict comparison lets the timer reached first win when two ticks carry the same
        // time.
        if (earliest == nullptr || timer.firedAt < earliest->firedAt) earliest = &timer;
    }
    if (earliest == nullptr) return false;
    *out = timerMessage(*earliest);
    if (remove) earliest->tickUnread = false;
    return true;
}

// How long until the next timer is due, at most maxMs.
double untilNextTimer(double maxMs) {
    WindowServices* s = services();
    double wait = maxMs;
    if (s == nullptr) return wait;
    const double now = steadyNow();
    for (auto& [key, timer] : s->timers) {
        // A timer with an unread tick is left out: falling due again would add no message, so
        // there is no need to wake for it.
        if (!timer.tickUnread) wait = std::min(wait, timer.due - now);
    }
    // With a limit of 100, a timer due in 40 ms gives 40, and one already 5 ms late gives 0
    // instead of a negative wait.
    return std::max(0.0, wait);
}

// Replaces the client's picture, keeping the old contents at the lower left corner, where client
// coordinates start. An unchanged size returns early and owes no paint.
void resizeClientPicture(WindowRecord& client, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (client.picture.width() == width && client.picture.height() == height) return;
    QImage picture(width, height, QImage::Format_RGB32);
    // Area the old picture did not cover stays white until the client paints it.
    picture.fill(0xFFFFFFFFu);
    if (!client.picture.isNull()) {
        const int rows = std::min(height, client.picture.height());
        const int columns = std::min(width, client.picture.width());
        for (int row = 0; row < rows; ++row) {
            const auto* from = reinterpret_cast<const QRgb*>(
                client.picture.constScanLine(client.picture.height() - 1 - row));
            auto* to = reinterpret_cast<QRgb*>(picture.scanLine(height - 1 - row));
            std::copy(from, from + columns, to);
        }
    }
    client.picture = std::move(picture);
    client.paintOwed = true;
    // The whole new picture counts as changed, because nothing of it has been shown at this size.
    client.dirtyLeft = 0, client.dirtyTop = 0, client.dirtyRight = width, client.dirtyBottom = height;
    pageSetClientSize(width, height);
}

// The common check of the client-only calls further down: it gives null for frames, menus, unknown
// handles and ended services.
WindowRecord* clientRecordOf(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (!windowServicesUp() || record == nullptr || record->kind != WindowKind::Client) return nullptr;
    return record;
}

// The kind must be tested too, since the frame's own record and its menu's name the same frame.
WindowRecord* clientOfFrame(HWND frame) {
    WindowServices* s = services();
    if (s == nullptr) return nullptr;
    for (auto& [handle, record] : s->windows) {
        if (record->frame == frame && record->kind == WindowKind::Client) return record.get();
    }
    return nullptr;
}

// Relies on the mouse messages, from the move to the third button's double click, being numbered
// without a gap. WinMessageBox uses it to decide what a waiting owner may not receive.
bool isInput(ULONG msg) {
    return msg == WM_CHAR || (msg >= WM_MOUSEMOVE && msg <= WM_BUTTON3DBLCLK);
}

}  // namespace

WindowServices* services() {
    return theServices;
}

bool windowServicesUp() {
    return theServices != nullptr && theServices->up;
}

double steadyNow() {
    return emscripten_get_now();
}

ULONG messageTime() {
    return static_cast<ULONG>(steadyNow() - clockStart);
}

// The pointer holds only while the window exists. After a call into a window procedure, look the
// handle up again instead of keeping the record.
WindowRecord* windowRecord(HWND hwnd) {
    if (theServices == nullptr) return nullptr;
    std::unique_ptr<WindowRecord>* record = theServices->windows.find(hwnd);
    return record != nullptr ? record->get() : nullptr;
}

unsigned windowsGone() {
    return goneCount;
}

// Adds the message without checking its window, and drops it silently when there is no queue.
// WinPostMsg does the checking for callers that need an answer.
void enqueue(const QMSG& message) {
    if (theServices == nullptr || theServices->queueHandle == 0) return;
    theServices->queue.push_back(message);
}

void setHandleMessageAnswerer(HandleMessageAnswerer answerer) {
    handleAnswerer = answerer;
}

// The address stays the same when the client is resized, but the picture behind it is replaced.
// Scan line pointers and sizes taken earlier must then be fetched again.
QImage* clientPicture(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Client) return nullptr;
    return &record->picture;
}

// Takes a rectangle in client coordinates, with the origin at the lower left and the right and top
// edges exclusive, and adds it to the area still to be shown. During a dispatch the area only
// grows; afterDispatch shows it in one go.
void clientPictureChanged(HWND hwnd, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Client) return;
    const int height = record->picture.height();
    const int left = std::clamp<LONG>(xLeft, 0, record->picture.width());
    const int right = std::clamp<LONG>(xRight, 0, record->picture.width());
    // Turns the rectangle over into rows from the top. In a picture 360 high, yBottom 0 and yTop
    // 100 become rows 260 up to 360.
    const int top = std::clamp<LONG>(height - yTop, 0, height);
    const int bottom = std::clamp<LONG>(height - yBottom, 0, height);
    if (left >= right || top >= bottom) return;
    // An empty area is replaced, not widened: joining with leftover bounds would stretch the
    // change to places nobody drew on.
    if (record->dirtyLeft >= record->dirtyRight || record->dirtyTop >= record->dirtyBottom) {
        record->dirtyLeft = left, record->dirtyRight = right, record->dirtyTop = top,
        record->dirtyBottom = bottom;
    } else {
        record->dirtyLeft = std::min(record->dirtyLeft, left);
        record->dirtyRight = std::max(record->dirtyRight, right);
        record->dirtyTop = std::min(record->dirtyTop, top);
        record->dirtyBottom = std::max(record->dirtyBottom, bottom);
    }
    // Outside a dispatch the change is shown at once.
    if (theServices != nullptr && theServices->dispatching == 0) presentClient(*record);
}

// Takes back an owed paint, so no WM_PAINT follows for an invalidation made before this call.
void clientValidated(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (record != nullptr && record->kind == WindowKind::Client) record->paintOwed = false;
}

// Runs at the end of each dispatch, after the procedure has returned. The client is looked up
// afresh because the procedure may have destroyed it.
void afterDispatch(const QMSG& message, double startedAt) {
    WindowServices* s = services();
    if (s == nullptr) return;
    if (WindowRecord* client = windowRecord(s->client)) {
        // Read before presentClient, which gets the record itself, so the test below speaks of
        // what there was to show.
        const bool shown = client->dirtyLeft < client->dirtyRight && client->dirtyTop < client->dirtyBottom;
        presentClient(*client);
        // A paint that changed nothing in the picture does not count as the first; the followers
        // go on waiting.
        if (shown && !firstPaintDone && message.msg == WM_PAINT) {
            firstPaintDone = true;
            pageFirstPaint();
            std::vector<std::function<void()>> calls;
            // The calls run from a local list. A follower that registers another finds
            // firstPaintDone set and has it called at once, so the list being walked never
            // changes.
            calls.swap(firstPaintCalls);
            for (auto& call : calls) call();
        }
    }
    if (message.msg == WM_TIMER) {
        // The count goes on for the whole run. The time passed along covers the procedure's work
        // and the showing of the picture.
        static unsigned ticks = 0;
        pageTimerTick(++ticks, steadyNow() - startedAt);
    }
}

}  // namespace platform_internal

using namespace platform_internal;

HAB WinInitialize(ULONG options) {
    if (options != 0) trace("WinInitialize: options other than 0 are not supported\n");
    // A second call gets the same anchor and does not restart the clock, so message times keep
    // rising.
    if (theServices != nullptr) return theServices->anchor;
    theServices = new WindowServices;
    clockStart = steadyNow();
    theServices->up = true;
    theServices->anchor = 1;
    return theServices->anchor;
}

// Ends everything at once: the windows go without a WM_DESTROY. It may be called from inside a
// window procedure, which is why the loops and WinDispatchMsg test the services again afterwards.
BOOL WinTerminate(HAB hab) {
    WindowServices* s = theServices;
    if (s == nullptr || hab != s->anchor) return FALSE;
    ++goneCount;
    delete s;
    theServices = nullptr;
    return TRUE;
}

void WinSetDesktopFileName(PCSZ) {}

// There is one queue at a time; a second request is refused until the first queue is destroyed.
// The size asked for is ignored.
HMQ WinCreateMsgQueue(HAB hab, LONG) {
    WindowServices* s = services();
    if (s == nullptr || !s->up || hab != s->anchor || s->queueHandle != 0) return 0;
    s->queueHandle = 1;
    return s->queueHandle;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    WindowServices* s = services();
    if (s == nullptr || hmq == 0 || hmq != s->queueHandle) return FALSE;
    // Unread messages are lost, but windows and timers remain. A WinGetMsg under way notices the
    // missing queue and returns FALSE.
    s->queue.clear();
    s->queueHandle = 0;
    return TRUE;
}

BOOL WinPeekMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last, ULONG flags) {
    if (qmsg == nullptr || !windowServicesUp() || hab != services()->anchor) return FALSE;
    // Takes in what the page has gathered but does not wait, unlike WinGetMsg.
    pumpPage();
    return takeMessage(qmsg, (flags & PM_REMOVE) != 0,
                       [&](const QMSG& m) { return matchesFilter(m, filter, first, last); })
               ? TRUE
               : FALSE;
}

// Returns FALSE for WM_QUIT and for failures alike, so a plain message loop ends in both cases.
// The message is set to WM_QUIT beforehand so that a caller who looks at it after a failure sees
// the same.
BOOL WinGetMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last) {
    if (qmsg == nullptr) return FALSE;
    *qmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0};
    if (!windowServicesUp() || hab != services()->anchor || services()->queueHandle == 0) return FALSE;
    const auto accept = [&](const QMSG& m) { return matchesFilter(m, filter, first, last); };
    for (;;) {
        pumpPage();
        // Taking in the page's events can run the help answerer, and the wait below gives the
        // browser its turn, so the services or the queue may have gone since the last round.
        if (!windowServicesUp() || services()->queueHandle == 0) {
            *qmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0};
            return FALSE;
        }
        if (takeMessage(qmsg, true, accept)) return qmsg->msg == WM_QUIT ? FALSE : TRUE;
        // Waits until the next timer is due but at most 100 ms, then looks at the page again even
        // if no timer runs.
        waitForPage(untilNextTimer(100));
    }
}

MRESULT WinDispatchMsg(HAB hab, PQMSG qmsg) {
    if (qmsg == nullptr || !windowServicesUp() || hab != services()->anchor) return nullptr;
    WindowRecord* record = windowRecord(qmsg->hwnd);
    if (record == nullptr) return nullptr;
    // A copy, because the procedure may reuse the caller's message, for instance in a loop of its
    // own, while afterDispatch must know which message was handled.
    const QMSG message = *qmsg;
    const double startedAt = steadyNow();
    // A count and not a flag, since a message box opened by the procedure dispatches further
    // messages inside this one. While it is above 0, changes to the picture are gathered instead
    // of shown one by one.
    ++services()->dispatching;
    const MRESULT result = deliver(*record, message.hwnd, message.msg, message.mp1, message.mp2);
    // Each dispatch's end shows what changed, also of one inside a message box's loop.
    if (services() != nullptr) {
        --services()->dispatching;
        afterDispatch(message, startedAt);
    }
    return result;
}

// A null window is allowed, as for WM_QUIT; a message loop can read such a message, but
// WinDispatchMsg gives it to nobody. Any other handle must belong to a living window.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!windowServicesUp() || services()->queueHandle == 0) return FALSE;
    if (hwnd != NULLHANDLE && windowRecord(hwnd) == nullptr) return FALSE;
    enqueue(QMSG{hwnd, msg, mp1, mp2, messageTime(), {0, 0}, 0});
    return TRUE;
}

// Calls the receiver directly, past the queue. The handle answerer is asked first, so it can
// answer for handles that are not windows. This does not count as a dispatch, so what is drawn
// here outside one shows at once.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!windowServicesUp()) return nullptr;
    MRESULT answer = nullptr;
    if (handleAnswerer != nullptr && handleAnswerer(hwnd, msg, mp1, mp2, &answer)) return answer;
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return nullptr;
    return deliver(*record, hwnd, msg, mp1, mp2);
}

// Closing a window that has no answer of its own to WM_CLOSE ends the message loop; everything
// else is answered with null.
MRESULT WinDefWindowProc(HWND, ULONG msg, MPARAM, MPARAM) {
    if (msg == WM_CLOSE) WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
    return nullptr;
}

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG, ULONG windowDataBytes) {
    WindowServices* s = services();
    if (s == nullptr || !s->up || hab != s->anchor || className == nullptr || windowProc == nullptr)
        return FALSE;
    if (windowDataBytes != 0) trace("WinRegisterClass: window words are not supported\n");
    // Registering a name again replaces the procedure for later windows only; a client that exists
    // keeps the one copied into its record.
    s->classes[className] = windowProc;
    return TRUE;
}

// Builds the records first, then the page's frame, then enters the records and sends WM_CREATE, so
// the procedure already finds its window, frame and menu. The caller's client handle stays 0
// unless creation succeeds.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG createFlags, PCSZ className, PCSZ title, ULONG,
                        HMODULE, ULONG resourceId, PHWND client) {
    WindowServices* s = services();
    if (client != nullptr) *client = 0;
    if (!windowServicesUp() || s->queueHandle == 0) return 0;
    if (parent != HWND_DESKTOP) trace("WinCreateStdWindow: only frames on the desktop are supported\n");
    if (s->client != 0) {
        trace("WinCreateStdWindow: the page holds one frame\n");
        return 0;
    }
    const ULONG flags = createFlags != nullptr ? *createFlags : 0;
    PFNWP procedure = nullptr;
    if (className != nullptr) {
        auto it = s->classes.find(className);
        // An unknown class fails before the page is touched. No class name at all is accepted, and
        // the client then answers by the default.
        if (it == s->classes.end()) return 0;
        procedure = it->second;
    }
    auto frame = std::make_unique<WindowRecord>();
    frame->handle = s->windows.take();
    frame->kind = WindowKind::Frame;
    frame->parent = HWND_DESKTOP;
    frame->frame = frame->handle;
    auto clientRecord = std::make_unique<WindowRecord>();
    clientRecord->handle = s->windows.take();
    clientRecord->kind = WindowKind::Client;
    clientRecord->parent = frame->handle;
    clientRecord->frame = frame->handle;
    clientRecord->procedure = procedure;
    std::unique_ptr<WindowRecord> menu;
    const bool withMenu = (flags & FCF_MENU) != 0 && programMenuResource(resourceId) != nullptr;
    if (withMenu) {
        menu = std::make_unique<WindowRecord>();
        menu->handle = s->windows.take();
        menu->kind = WindowKind::Menu;
        menu->parent = frame->handle;
        menu->frame = frame->handle;
        const MenuTemplate* entries = programMenuResource(resourceId);
        for (int i = 0; i < entries->count; ++i) {
            // Only entries of depth 1 get attributes kept; menuMessage treats the ids of the
            // others as unknown.
            if (entries->entries[i].depth == 1)
                menu->itemAttributes[entries->entries[i].id] = entries->entries[i].attributes;
        }
    }
    pageCreateFrame((flags & FCF_TITLEBAR) != 0 && title != nullptr ? title : "", resourceId, withMenu);
    // The handles are copied out because the records are moved into the table below.
    const HWND frameHandle = frame->handle;
    const HWND clientHandle = clientRecord->handle;
    resizeClientPicture(*clientRecord, shellClientWidth, shellClientHeight);
    s->client = clientHandle;
    s->windows.put(frameHandle, std::move(frame));
    s->windows.put(clientHandle, std::move(clientRecord));
    if (menu) {
        const HWND menuHandle = menu->handle;
        s->windows.put(menuHandle, std::move(menu));
    }
    // A non-null answer to WM_CREATE refuses the window. The client then still gets WM_DESTROY,
    // through WinDestroyWindow.
    if (procedure != nullptr && procedure(clientHandle, WM_CREATE, nullptr, nullptr) != nullptr) {
        WinDestroyWindow(frameHandle);
        return 0;
    }
    // The procedure may have destroyed its own frame and still answered null.
    if (windowRecord(frameHandle) == nullptr) return 0;
    if ((frameStyle & WS_VISIBLE) != 0) {
        if (WindowRecord* c = windowRecord(clientHandle)) c->paintOwed = true;
    }
    if (client != nullptr) *client = clientHandle;
    return frameHandle;
}

// Only a frame can be destroyed, and its client and menu go with it. WM_DESTROY is sent while all
// the records still exist, so a procedure can still query its window.
BOOL WinDestroyWindow(HWND hwnd) {
    if (!windowServicesUp()) return FALSE;
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Frame) return FALSE;
    // Handles are gathered first and looked up again one by one, since a WM_DESTROY handler may
    // change the table that is being walked.
    std::vector<HWND> family;
    for (auto& [handle, r] : services()->windows) {
        if (r->frame == hwnd && handle != hwnd) family.push_back(handle);
    }
    for (HWND child : family) {
        WindowRecord* c = windowRecord(child);
        if (c != nullptr && c->procedure != nullptr) c->procedure(child, WM_DESTROY, nullptr, nullptr);
    }
    // A handler may have called WinTerminate, which has already released everything.
    if (!windowServicesUp()) return TRUE;
    family.push_back(hwnd);
    auto& timers = services()->timers;
    auto& queue = services()->queue;
    for (HWND handle : family) {
        for (auto it = timers.begin(); it != timers.end();)
            it = it->first.first == handle ? timers.erase(it) : std::next(it);
        // Messages for the lost windows go, so none reaches a dead handle; one posted to no
        // window, such as WM_QUIT, stays.
        queue.erase(
            std::remove_if(queue.begin(), queue.end(), [&](const QMSG& m) { return m.hwnd == handle; }),
            queue.end());
        if (services()->client == handle) services()->client = 0;
    }
    ++goneCount;
    for (HWND handle : family) services()->windows.erase(handle);
    return TRUE;
}

HWND WinQueryWindow(HWND hwnd, LONG relation) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return 0;
    if (relation == QW_PARENT) return record->parent;
    if (relation == QW_OWNER) return record->kind == WindowKind::Frame ? 0 : record->frame;
    trace("WinQueryWindow: only QW_PARENT and QW_OWNER are supported\n");
    return 0;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
    WindowRecord* record = windowRecord(parent);
    if (record == nullptr || record->kind != WindowKind::Frame) return 0;
    for (auto& [handle, r] : services()->windows) {
        if (r->frame != parent || handle == parent) continue;
        if (id == FID_MENU && r->kind == WindowKind::Menu) return handle;
        if (id == FID_CLIENT && r->kind == WindowKind::Client) return handle;
    }
    return 0;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || rect == nullptr) return FALSE;
    // The page's frame has no border of its own around the client: the two are the same size.
    WindowRecord* client = record->kind == WindowKind::Frame ? clientOfFrame(hwnd) : record;
    if (client == nullptr || client->kind != WindowKind::Client) return FALSE;
    *rect = RECTL{0, 0, client->picture.width(), client->picture.height()};
    return TRUE;
}

// Owes a paint of the client, also when given its frame. The rectangle only decides whether there
// is anything to do: an empty one succeeds without a paint, and any other is not remembered.
BOOL WinInvalidateRect(HWND hwnd, PRECTL rect, BOOL) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return FALSE;
    if (record->kind == WindowKind::Frame) record = clientOfFrame(hwnd);
    if (record == nullptr || record->kind != WindowKind::Client) return FALSE;
    if (rect != nullptr && (rect->xRight <= rect->xLeft || rect->yTop <= rect->yBottom)) return TRUE;
    record->paintOwed = true;
    return TRUE;
}

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeoutMs) {
    WindowServices* s = services();
    if (!windowServicesUp() || hab != s->anchor) return 0;
    if (windowRecord(hwnd) == nullptr) {
        trace("WinStartTimer: timers need a window\n");
        return 0;
    }
    // Starting a timer with the same window and id restarts it with the new period; a tick not yet
    // read stays readable.
    TimerRecord& timer = s->timers[{hwnd, id}];
    timer.hwnd = hwnd;
    timer.id = id;
    // A period of 0 becomes 1 ms, so the due time always moves forward.
    timer.period = std::max<ULONG>(timeoutMs, 1);
    timer.due = steadyNow() + timer.period;
    return id;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id) {
    WindowServices* s = services();
    if (s == nullptr || hab != s->anchor) return FALSE;
    // The record takes its unread tick with it, so no WM_TIMER follows a successful stop.
    return s->timers.erase({hwnd, id}) != 0 ? TRUE : FALSE;
}

// Tells the state as of the events last taken in, not the key's state this instant. The table has
// 256 scan codes; others read as up.
LONG WinGetPhysKeyState(HWND, LONG scanCode) {
    WindowServices* s = services();
    if (s == nullptr || scanCode < 0 || scanCode > 0xFF) return 0;
    return s->keyDown[scanCode] ? 0x8000 : 0;
}

// Blocks its caller but runs a message loop of its own until the page reports an answer, so timers
// and paints go on behind the box.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG, ULONG style) {
    if (!windowServicesUp()) return MBID_ERROR;
    if (parent != HWND_DESKTOP) trace("WinMessageBox: boxes always stand on the desktop\n");
    const WindowRecord* ownerRecord = windowRecord(owner);
    const HWND ownerFrame = ownerRecord != nullptr ? ownerRecord->frame : 0;
    WindowServices* s = services();
    // A message dispatched below may open another box, which uses the same field. Each box saves
    // the value it found and puts it back when done.
    const ULONG outer = s->boxAnswer;
    s->boxAnswer = 0;
    pageShowBox(text != nullptr ? text : "", caption != nullptr ? caption : "", style);
    // The queue goes on being dispatched meanwhile, but for input to the box's owner, which waits.
    const auto around = [ownerFrame](const QMSG& m) {
        // WM_QUIT is left in the queue for the program's own loop to find after the box closes.
        // Input for the owner's windows is likewise kept, not dropped.
        if (m.msg == WM_QUIT) return false;
        if (!isInput(m.msg)) return true;
        const WindowRecord* record = windowRecord(m.hwnd);
        return record == nullptr || record->frame != ownerFrame;
    };
    ULONG answer = 0;
    while (windowServicesUp()) {
        pumpPage();
        // 0 stands for no answer yet.
        if ((answer = services()->boxAnswer) != 0) break;
        QMSG message;
        bool any = false;
        while (windowServicesUp() && takeMessage(&message, true, around)) {
            WinDispatchMsg(services()->anchor, &message);
            any = true;
        }
        if (!windowServicesUp()) break;
        // After any dispatch the page is asked again at once, because the work may have brought
        // new messages; only an idle round waits.
        if (!any) waitForPage(untilNextTimer(100));
    }
    if (services() != nullptr) services()->boxAnswer = outer;
    pageCloseBox();
    const ULONG buttons = style & 0x000F;
    // Reached without an answer when the services ended under the box. The caller then gets the
    // declining button where there is one: No, Cancel, or else OK.
    if (answer == 0) return buttons == MB_YESNO ? MBID_NO : (buttons == MB_OKCANCEL ? MBID_CANCEL : MBID_OK);
    return answer;
}

LONG WinQuerySysValue(HWND, LONG index) {
    // The page stands for the screen, larger than any client: a frame centred on it keeps the size
    // it asks for.
    constexpr LONG pageSide = 4096;
    return index == SV_CXSCREEN || index == SV_CYSCREEN ? pageSide : 0;
}

// The rectangle is left as it is, because frame and client have the same size here.
BOOL WinCalcFrameRect(HWND frame, PRECTL rect, BOOL) {
    const WindowRecord* record = windowRecord(frame);
    return record != nullptr && record->kind == WindowKind::Frame && rect != nullptr ? TRUE : FALSE;
}

// Only a change of size has an effect, and it sets the client's size. Position and order are
// accepted and ignored, as the answer TRUE shows.
BOOL WinSetWindowPos(HWND hwnd, HWND, LONG, LONG, LONG cx, LONG cy, ULONG flags) {
    WindowRecord* record = windowRecord(hwnd);
    if (!windowServicesUp() || record == nullptr || record->kind != WindowKind::Frame) return FALSE;
    if ((flags & SWP_SIZE) != 0) {
        if (WindowRecord* client = clientOfFrame(hwnd)) resizeClientPicture(*client, cx, cy);
    }
    return TRUE;
}

BOOL WinQueryWindowScreenRect(HWND hwnd, PRECTL rect) {
    return WinQueryWindowRect(hwnd, rect);
}

LONG WinQueryClientZoom(HWND client) {
    return clientRecordOf(client) != nullptr ? std::max(pageZoom(), 1) : 0;
}

// The page already uses the largest factor that fits, so the current zoom is also the greatest.
LONG WinQueryMaxClientZoom(HWND client) {
    return WinQueryClientZoom(client);
}

LONG WinSetClientZoom(HWND client, LONG) {
    // The page picks the factor: the largest that fits.
    return WinQueryClientZoom(client);
}

// TRUE says only that the client exists. The record changes only if the page went along, so ask
// WinQueryClientFullScreen for the outcome.
BOOL WinSetClientFullScreen(HWND client, BOOL on) {
    WindowRecord* record = clientRecordOf(client);
    if (record == nullptr) return FALSE;
    if (pageSetFullScreen(on != FALSE)) record->fullScreen = on != FALSE;
    return TRUE;
}

BOOL WinQueryClientFullScreen(HWND client) {
    const WindowRecord* record = clientRecordOf(client);
    return record != nullptr && record->fullScreen ? TRUE : FALSE;
}

// Answers from the last mouse event taken in, and FALSE once the pointer has left the client. The
// position may be null if only that is asked.
BOOL WinQueryClientPointer(HWND client, PPOINTL where) {
    const WindowRecord* record = clientRecordOf(client);
    if (record == nullptr || !record->pointerOver) return FALSE;
    if (where != nullptr) *where = record->pointer;
    return TRUE;
}

BOOL WinSetClientOverlay(HWND client, const RECTL* area, PCSZ text) {
    if (clientRecordOf(client) == nullptr) return FALSE;
    pageSetOverlay(area, text != nullptr ? text : "", false, -1, 0);
    return TRUE;
}

BOOL WinSetClientOverlayTable(HWND client, const RECTL* area, PCSZ text, LONG highlighted, ULONG dimmed) {
    if (clientRecordOf(client) == nullptr) return FALSE;
    pageSetOverlay(area, text != nullptr ? text : "", true, highlighted, dimmed);
    return TRUE;
}

BOOL WinSetClientBadge(HWND client, const RECTL*, PCSZ) {
    // The page shows no label: the browser plays no replay window.
    return clientRecordOf(client) != nullptr ? TRUE : FALSE;
}

BOOL WinAddMenuItem(HWND, USHORT, USHORT, PCSZ, USHORT) {
    // The page's menus have no submenus.
    return FALSE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    const WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Frame) return FALSE;
    pageSetTitle(text != nullptr ? text : "");
    return TRUE;
}

// Runs the call at once if the first picture has been shown, or else keeps it for afterDispatch. A
// handle that is not a client drops the call without a word.
void afterFirstPaint(HWND client, std::function<void()> call) {
    if (clientRecordOf(client) == nullptr) return;
    if (firstPaintDone) {
        call();
        return;
    }
    firstPaintCalls.push_back(std::move(call));
}
