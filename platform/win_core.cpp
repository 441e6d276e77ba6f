// Window services: application, message queue, windows, messages and the hooks the drawing
// services use.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "platform/internal.h"
#include "platform/test_observer.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "platform/win_state.h"
#include "platform/win_widgets.h"

namespace platform_internal {

namespace {

// Set by WinInitialize and null again after WinTerminate. The window, queue and timer state hangs
// off it, so functions here test it, directly or through windowServicesUp or windowRecord, before
// they touch that state.
WindowServices* theServices = nullptr;
// Not running until WinInitialize starts it; messageTime answers 0 until then.
QElapsedTimer& serviceClock() {
    static QElapsedTimer timer;
    return timer;
}

// Qt keeps argc and argv for the whole life of the application.
int applicationArgc = 1;
// A writable array, since argv takes char* and not const char*.
char applicationName[] = "torvan";
char* applicationArgv[] = {applicationName, nullptr};

// Qt's rounding policy rounds the screen's own factor but not one asked for by QT_SCALE_FACTOR;
// a fractional ratio would blur the pels, so that one is rounded the same way.
void roundAskedScaleFactor() {
    // An unset variable or one that is not a number leaves ok false, and the environment stays as
    // it was.
    bool ok = false;
    const double asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || asked <= 0) return;
    // 1.25 becomes 1 and 1.5 becomes 2; 0.3 would round to 0, so the factor is held at 1 or more.
    const int whole = std::max(1, qRound(asked));
    if (whole != asked) qputenv("QT_SCALE_FACTOR", QByteArray::number(whole));
}

// Does nothing when the family is already known. A missing directory lists no files, so the
// program then goes on with the fonts it has.
void makeLiberationFontsAvailable() {
    if (QFontDatabase::families().contains(QStringLiteral("Liberation Serif"))) return;
    QDir dir(QStringLiteral("/usr/share/fonts/truetype/liberation2"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(dir.filePath(name));
    }
}

// Off unless a test turns it on, so that WinDefWindowProc does not grow the list in normal
// running.
bool recordingDefaults = false;
std::vector<ULONG>& defaultsSeen() {
    static std::vector<ULONG> seen;
    return seen;
}

}  // namespace

WindowServices* services() {
    return theServices;
}

// The record belongs to the windows map and dies with its window. Code that has run a window
// procedure in between must look the handle up again instead of keeping the pointer.
WindowRecord* windowRecord(HWND hwnd) {
    if (theServices == nullptr) return nullptr;
    auto it = theServices->windows.find(hwnd);
    return it == theServices->windows.end() ? nullptr : it->second.get();
}

// Milliseconds since WinInitialize.
ULONG messageTime() {
    return serviceClock().isValid() ? static_cast<ULONG>(serviceClock().elapsed()) : 0;
}

// Without a message queue the message is dropped silently; WinPostMsg checks first so that it can
// report the failure.
void enqueue(const QMSG& message) {
    if (theServices == nullptr || theServices->queueHandle == 0) return;
    theServices->queue.push_back(message);
}

// A filter window also lets through messages for windows whose parent or frame it is, so filtering
// on a frame includes its client and menu. A message whose window is gone or was not given does
// not pass a window filter.
bool matchesFilter(const QMSG& message, HWND filter, ULONG first, ULONG last) {
    if (filter != NULLHANDLE && message.hwnd != filter) {
        const WindowRecord* record = windowRecord(message.hwnd);
        if (record == nullptr || (record->parent != filter && record->frame != filter)) return false;
    }
    // Two zeros mean no limit on the message number.
    if (first == 0 && last == 0) return true;
    // For example, first 5 and last 10 accept 5 to 10, while first 10 and last 5 accept everything
    // except 6 to 9.
    if (first <= last) return message.msg >= first && message.msg <= last;
    // An inverted range excludes the messages between last and first.
    return message.msg <= last || message.msg >= first;
}

// Finds the next message that accept lets through, in three stages: the queue in posting order,
// then owed repaints, then timer ticks. Repaints and ticks are not stored as messages but built
// here from flags on the records. With remove false nothing is changed, so the next call finds the
// same message again.
bool takeMessage(QMSG* out, bool remove, const std::function<bool(const QMSG&)>& accept) {
    WindowServices* s = theServices;
    if (s == nullptr || s->queueHandle == 0) return false;
    for (auto it = s->queue.begin(); it != s->queue.end(); ++it) {
        if (!accept(*it)) continue;
        *out = *it;
        if (remove) s->queue.erase(it);
        return true;
    }
    // Repaints come after the queued messages, timer ticks last.
    for (auto& [handle, record] : s->windows) {
        // One flag per client, so several invalidations before the next read come out as a single
        // WM_PAINT.
        if (record->kind != WindowKind::Client || !record->paintOwed) continue;
        QMSG paint{handle, WM_PAINT, nullptr, nullptr, messageTime(), {0, 0}, 0};
        if (!accept(paint)) continue;
        *out = paint;
        // The debt is settled when the message is taken, not when the painting is done, so an
        // invalidation made while painting asks for a further WM_PAINT.
        if (remove) record->paintOwed = false;
        return true;
    }
    // The scan goes through all timers, because the tick to deliver is the one that fired first
    // among those accepted, wherever it sits in the container.
    TimerRecord* earliest = nullptr;
    for (auto& [key, timer] : s->timers) {
        // A flag rather than a count: a timer that fires several times between reads delivers one
        // tick.
        if (!timer.tickUnread) continue;
        QMSG tick{timer.hwnd,
                  WM_TIMER,
                  MPFROMSHORT(static_cast<USHORT>(timer.id)),
                  nullptr,
                  static_cast<ULONG>(timer.firedAt),
                  {0, 0},
                  0};
        if (!accept(tick)) continue;
        if (earliest == nullptr || timer.firedAt < earliest->firedAt) earliest = &timer;
    }
    if (earliest == nullptr) return false;
    *out = QMSG{earliest->hwnd,
                WM_TIMER,
                MPFROMSHORT(static_cast<USHORT>(earliest->id)),
                nullptr,
                static_cast<ULONG>(earliest->firedAt),
                {0, 0},
                0};
    if (remove) earliest->tickUnread = false;
    return true;
}

// Points into the client's record. resizeClientPicture replaces the image behind this pointer, so
// sizes and scan lines taken from it must be fetched again after a resize.
QImage* clientPicture(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Client) return nullptr;
    return &record->picture;
}

// Takes a rectangle in window coordinates, with y counted upwards and the right and top edges
// exclusive, and reports it in image coordinates, with y counted downwards.
void clientPictureChanged(HWND hwnd, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Client || record->clientWidget == nullptr) return;
    const int height = record->picture.height();
    // QRect includes both corner points, hence the -1 terms. In a picture 100 high, x 10 to 30 and
    // y 20 to 50 become columns 10 to 29 and rows 50 to 79. Corners given in reverse order are put
    // right by normalized below.
    QRect rect(QPoint(xLeft, height - yTop), QPoint(xRight - 1, height - 1 - yBottom));
    rect = rect.normalized().intersected(QRect(QPoint(0, 0), record->picture.size()));
    if (rect.isEmpty()) return;
    noteClientChange(*record, rect);
}

// Cancels an owed repaint, so takeMessage no longer builds a WM_PAINT for this client.
void clientValidated(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (record != nullptr && record->kind == WindowKind::Client) record->paintOwed = false;
}

QWidget* frameWidget(HWND frame) {
    WindowRecord* record = windowRecord(frame);
    if (record == nullptr || record->kind != WindowKind::Frame) return nullptr;
    return record->frameWidget;
}

// Tests more than the pointer: WinTerminate clears up before it tears the windows down, and an
// application that these services do not own can go before they do.
bool windowServicesUp() {
    return theServices != nullptr && theServices->up && QCoreApplication::instance() != nullptr;
}

// Gives the client a new picture, white where nothing was kept, and owes it a repaint. An
// unchanged size returns early without one.
void resizeClientPicture(WindowRecord& client, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (client.picture.width() == width && client.picture.height() == height) return;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!client.picture.isNull()) {
        // Keep what lay at the lower left: that is where window coordinates start.
        const int rows = std::min(height, client.picture.height());
        const int columns = std::min(width, client.picture.width());
        // Row 0 is the bottom one. When the height grows from 100 to 120, old row 99 lands in row
        // 119 and the top 20 rows stay white; when it shrinks, the top rows are lost.
        for (int row = 0; row < rows; ++row) {
            const auto* from = reinterpret_cast<const QRgb*>(
                client.picture.constScanLine(client.picture.height() - 1 - row));
            auto* to = reinterpret_cast<QRgb*>(picture.scanLine(height - 1 - row));
            std::copy(from, from + columns, to);
        }
    }
    client.picture = picture;
    client.paintOwed = true;
}

}  // namespace platform_internal

namespace platform_test {

// Clears the list when turning off as well as on, so a test must read the messages before it stops
// recording.
void setDefaultProcessingRecorded(bool on) {
    platform_internal::recordingDefaults = on;
    platform_internal::defaultsSeen().clear();
}
// Refers to the live list, which later default processing extends and a clear empties; copy it to
// compare across calls.
const std::vector<ULONG>& defaultProcessedMessages() {
    return platform_internal::defaultsSeen();
}
void clearDefaultProcessedMessages() {
    platform_internal::defaultsSeen().clear();
}

}  // namespace platform_test

using namespace platform_internal;

// Uses the running Qt application or makes one, and answers the existing anchor when called again.
HAB WinInitialize(ULONG options) {
    if (options != 0) trace("WinInitialize: options other than 0 are not supported\n");
    if (theServices != nullptr) return theServices->anchor;
    if (QCoreApplication::instance() == nullptr) {
        // The rounding policy and the environment variable must both be set before the
        // QApplication is constructed, as Qt reads them while it starts.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
        roundAskedScaleFactor();
        new QApplication(applicationArgc, applicationArgv);
        if (QCoreApplication::instance() == nullptr) return 0;
        theServices = new WindowServices;
        // Tells WinTerminate to delete the application; one that was already running is left to
        // its owner.
        theServices->ownsApplication = true;
    } else {
        // The frames are widgets, which need a QApplication and not just a core or GUI
        // application.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            trace("WinInitialize: the running Qt application has no widgets\n");
            return 0;
        }
        theServices = new WindowServices;
    }
    // After the application exists, since the font database needs one.
    makeLiberationFontsAvailable();
    serviceClock().start();
    theServices->up = true;
    theServices->anchor = 1;
    return theServices->anchor;
}

// Tears down in a fixed order: services marked as down, input, widgets, records, and the
// application last. No WM_DESTROY is sent from here, unlike in WinDestroyWindow.
BOOL WinTerminate(HAB hab) {
    WindowServices* s = theServices;
    if (s == nullptr || hab != s->anchor) return FALSE;
    // First, so that a window procedure or handler reached during the teardown finds the services
    // refusing new windows and messages.
    s->up = false;
    shutDownInput();
    for (auto& [handle, record] : s->windows) {
        if (record->kind == WindowKind::Frame) destroyFrameWidgets(*record);
    }
    s->windows.clear();
    // Read now because s is deleted before the flag is used.
    const bool ownsApplication = s->ownsApplication;
    delete s;
    theServices = nullptr;
    // The widgets must be gone by now, as they cannot outlive the application. Deleting it also
    // runs Qt's post routines, such as SoundPlayer::shutdown, if registered.
    if (ownsApplication) delete QCoreApplication::instance();
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG queueSize) {
    WindowServices* s = theServices;
    if (s == nullptr || !s->up || hab != s->anchor) return 0;
    if (queueSize != 0) trace("WinCreateMsgQueue: queue sizes are not limited\n");
    // There is one queue at a time; a second request fails until the first queue is destroyed.
    if (s->queueHandle != 0) return 0;
    s->queueHandle = 1;
    return s->queueHandle;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    WindowServices* s = theServices;
    // A queueHandle of 0 means no queue, so a 0 from the caller must not be taken for a match.
    if (s == nullptr || hmq == 0 || hmq != s->queueHandle) return FALSE;
    s->queue.clear();
    s->queueHandle = 0;
    return TRUE;
}

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG windowDataBytes) {
    WindowServices* s = theServices;
    if (s == nullptr || !s->up || hab != s->anchor || className == nullptr || windowProc == nullptr)
        return FALSE;
    if (windowDataBytes != 0) trace("WinRegisterClass: window words are not supported\n");
    // Registering a name again replaces its entry. Windows already made keep their old procedure,
    // because WinCreateStdWindow copies it into the record.
    s->classes[className] = {windowProc, classStyle};
    return TRUE;
}

// Creates a frame, its client and, with FCF_MENU, a menu, each with a handle and record of its
// own. The caller's client handle is zeroed at the start and filled in at the very end, so during
// WM_CREATE it still reads 0 and the procedure must use the handle it is passed.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG createFlags, PCSZ className, PCSZ title,
                        ULONG clientStyle, HMODULE resources, ULONG resourceId, PHWND client) {
    WindowServices* s = theServices;
    if (client != nullptr) *client = 0;
    if (!windowServicesUp() || s->queueHandle == 0) return 0;
    if (parent != HWND_DESKTOP) trace("WinCreateStdWindow: only frames on the desktop are supported\n");
    if (resources != NULLHANDLE) trace("WinCreateStdWindow: resources come from the program only\n");
    if (clientStyle != 0) trace("WinCreateStdWindow: client styles are not supported\n");
    const ULONG flags = createFlags != nullptr ? *createFlags : 0;
    PFNWP procedure = nullptr;
    // No class name gives a client without a procedure, whose messages go to WinDefWindowProc. An
    // unknown name fails before a handle is used up.
    if (className != nullptr) {
        auto it = s->classes.find(className);
        if (it == s->classes.end()) return 0;
        procedure = it->second.first;
    }

    auto frame = std::make_unique<WindowRecord>();
    frame->handle = s->nextHandle++;
    frame->kind = WindowKind::Frame;
    frame->parent = HWND_DESKTOP;
    frame->frame = frame->handle;
    auto clientRecord = std::make_unique<WindowRecord>();
    clientRecord->handle = s->nextHandle++;
    clientRecord->kind = WindowKind::Client;
    clientRecord->parent = frame->handle;
    clientRecord->frame = frame->handle;
    clientRecord->procedure = procedure;
    std::unique_ptr<WindowRecord> menu;
    if ((flags & FCF_MENU) != 0) {
        menu = std::make_unique<WindowRecord>();
        menu->handle = s->nextHandle++;
        menu->kind = WindowKind::Menu;
        menu->parent = frame->handle;
        menu->frame = frame->handle;
    }
    // The records are not in the map yet, so on failure the widgets are taken down here and the
    // unique_ptrs free the rest.
    if (!buildFrame(*frame, *clientRecord, menu.get(), title, flags, resourceId)) {
        destroyFrameWidgets(*frame);
        return 0;
    }
    // The records are about to be moved into the map, which empties these pointers; from here on
    // the windows are reached by handle. They are registered before WM_CREATE so that the
    // procedure can already use them.
    const HWND frameHandle = frame->handle;
    const HWND clientHandle = clientRecord->handle;
    s->windows[frameHandle] = std::move(frame);
    s->windows[clientHandle] = std::move(clientRecord);
    if (menu) s->windows[menu->handle] = std::move(menu);

    if (procedure != nullptr) {
        // A non-zero answer to WM_CREATE refuses the window.
        MRESULT refused = procedure(clientHandle, WM_CREATE, nullptr, nullptr);
        if (refused != nullptr) {
            // The client has been registered, so it receives WM_DESTROY even though it refused to
            // be created.
            WinDestroyWindow(frameHandle);
            return 0;
        }
    }
    WindowRecord* frameRecord = windowRecord(frameHandle);
    if (frameRecord == nullptr) return 0;  // destroyed while it was being created
    if ((frameStyle & WS_VISIBLE) != 0) {
        frameRecord->frameWidget->show();
        // Looked up afresh, as showing the frame can run code that changes the windows.
        if (WindowRecord* c = windowRecord(clientHandle)) c->paintOwed = true;
    }
    if (client != nullptr) *client = clientHandle;
    return frameHandle;
}

// Lets Qt handle what is pending, without waiting, then looks for a message. WM_QUIT is reported
// with TRUE like other messages, unlike in WinGetMsg.
BOOL WinPeekMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last, ULONG flags) {
    if (qmsg == nullptr || !windowServicesUp() || hab != theServices->anchor) return FALSE;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The events just handled may have ended the services.
    if (!windowServicesUp()) return FALSE;
    return takeMessage(qmsg, (flags & PM_REMOVE) != 0,
                       [&](const QMSG& m) { return matchesFilter(m, filter, first, last); })
               ? TRUE
               : FALSE;
}

// Waits for a message that passes the filter, and answers FALSE for WM_QUIT, which ends the usual
// message loop. Messages the filter refuses stay queued.
BOOL WinGetMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last) {
    if (qmsg == nullptr) return FALSE;
    *qmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0};
    if (!windowServicesUp() || hab != theServices->anchor || theServices->queueHandle == 0) return FALSE;
    auto accept = [&](const QMSG& m) { return matchesFilter(m, filter, first, last); };
    // One pass without waiting, so that input already pending in Qt is queued ahead of any owed
    // repaint or tick.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (;;) {
        // Checked on each round, because handlers run by processEvents can end the services or
        // destroy the queue; waiting on would then have no end.
        if (!windowServicesUp() || theServices->queueHandle == 0) {
            *qmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0};
            return FALSE;
        }
        if (takeMessage(qmsg, true, accept)) return qmsg->msg == WM_QUIT ? FALSE : TRUE;
        // Sleeps until Qt has something to handle, then looks again; a Qt event need not produce a
        // message.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

MRESULT WinDispatchMsg(HAB hab, PQMSG qmsg) {
    if (qmsg == nullptr || !windowServicesUp() || hab != theServices->anchor) return nullptr;
    WindowRecord* record = windowRecord(qmsg->hwnd);
    if (record == nullptr) return nullptr;
    // Lives until the return, so it spans the procedure call.
    const DispatchScope scope;
    if (record->kind == WindowKind::Menu) return menuMessage(*record, qmsg->msg, qmsg->mp1, qmsg->mp2);
    if (record->procedure == nullptr) return WinDefWindowProc(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
    // The record is not touched after this call, so a procedure may destroy its own window.
    return record->procedure(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!windowServicesUp() || theServices->queueHandle == 0) return FALSE;
    // No window at all is allowed, as for the WM_QUIT that WinDefWindowProc posts; a handle that
    // is not known is refused.
    if (hwnd != NULLHANDLE && windowRecord(hwnd) == nullptr) return FALSE;
    enqueue(QMSG{hwnd, msg, mp1, mp2, messageTime(), {0, 0}, 0});
    return TRUE;
}

// Calls the procedure at once and returns its answer, past the queue and any messages waiting
// there.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!windowServicesUp()) return nullptr;
    MRESULT helpResult = nullptr;
    // Asked before the lookup; if it takes the message, its result is the answer.
    if (helpInstanceMessage(hwnd, msg, mp1, mp2, &helpResult)) return helpResult;
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return nullptr;
    if (record->kind == WindowKind::Menu) return menuMessage(*record, msg, mp1, mp2);
    if (record->procedure == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return record->procedure(hwnd, msg, mp1, mp2);
}

// Answers null to everything, which for WM_CREATE means the window is accepted. WM_CLOSE also
// posts WM_QUIT, so closing a window that leaves the message to this default ends the message
// loop.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    if (recordingDefaults) defaultsSeen().push_back(msg);
    if (msg == WM_CLOSE) WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
    (void)hwnd;
    return nullptr;
}

BOOL WinDestroyWindow(HWND hwnd) {
    if (!windowServicesUp()) return FALSE;
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return FALSE;
    if (record->kind != WindowKind::Frame) {
        trace("WinDestroyWindow: only frames can be destroyed\n");
        return FALSE;
    }
    const HWND frame = hwnd;
    // Handles, not record pointers: the procedures called below may destroy windows, and each
    // handle is looked up again before use.
    std::vector<HWND> family;
    for (auto& [handle, r] : theServices->windows) {
        if (r->frame == frame && handle != frame) family.push_back(handle);
    }
    // Children hear of it first, then the frame.
    for (HWND child : family) {
        WindowRecord* c = windowRecord(child);
        if (c != nullptr && c->procedure != nullptr) c->procedure(child, WM_DESTROY, nullptr, nullptr);
    }
    // A procedure may have called WinTerminate, which leaves nothing more to take down.
    if (!windowServicesUp()) return TRUE;
    family.push_back(frame);
    for (HWND handle : family) {
        // Done after the WM_DESTROY calls, so that timers started and messages posted while
        // handling them go too.
        dropTimers(handle);
        auto& queue = theServices->queue;
        queue.erase(
            std::remove_if(queue.begin(), queue.end(), [&](const QMSG& m) { return m.hwnd == handle; }),
            queue.end());
    }
    // The widgets go before the records. If a procedure has already destroyed the frame, the
    // lookup yields null and the erasing below finds nothing.
    if (WindowRecord* f = windowRecord(frame)) destroyFrameWidgets(*f);
    for (HWND handle : family) theServices->windows.erase(handle);
    return TRUE;
}

// A client or menu has its frame as both parent and owner; a frame has the desktop as parent and
// no owner.
HWND WinQueryWindow(HWND hwnd, LONG relation) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return 0;
    switch (relation) {
        case QW_PARENT:
            return record->parent;
        case QW_OWNER:
            return record->kind == WindowKind::Frame ? 0 : record->frame;
        default:
            trace("WinQueryWindow: only QW_PARENT and QW_OWNER are supported\n");
            return 0;
    }
}

HWND WinWindowFromID(HWND parent, ULONG id) {
    WindowRecord* record = windowRecord(parent);
    if (record == nullptr || record->kind != WindowKind::Frame) return 0;
    for (auto& [handle, r] : theServices->windows) {
        if (r->frame != parent || handle == parent) continue;
        if (id == FID_MENU && r->kind == WindowKind::Menu) return handle;
        if (id == FID_CLIENT && r->kind == WindowKind::Client) return handle;
    }
    if (id != FID_MENU && id != FID_CLIENT)
        trace("WinWindowFromID: only FID_MENU and FID_CLIENT are known\n");
    return 0;
}

// The rectangle is in the window's own coordinates, so it starts at 0,0 and its right and top
// equal the size: a client of 640 by 480 gives 0, 0, 640, 480. For a frame the size includes the
// border and title bar.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || rect == nullptr) return FALSE;
    QSize size;
    if (record->kind == WindowKind::Client)
        size = record->picture.size();
    else if (record->kind == WindowKind::Frame)
        size = record->frameWidget->frameGeometry().size();
    else
        return FALSE;
    *rect = RECTL{0, 0, size.width(), size.height()};
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, PRECTL rect, BOOL) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return FALSE;
    // A frame has no picture of its own to repaint, so the request passes to its client.
    if (record->kind == WindowKind::Frame) {
        for (auto& [handle, r] : theServices->windows) {
            if (r->frame == hwnd && r->kind == WindowKind::Client) record = r.get();
        }
    }
    if (record->kind != WindowKind::Client) return FALSE;
    // An empty rectangle succeeds without a repaint. Any other marks the whole client, as no part
    // of the rectangle is kept.
    if (rect != nullptr && (rect->xRight <= rect->xLeft || rect->yTop <= rect->yBottom)) return TRUE;
    record->paintOwed = true;
    return TRUE;
}
