// SPDX-License-Identifier: MIT
// Window services: the message queue and its order (queued messages, then a due WM_PAINT, then
// the earliest unread timer tick), the loop's calls, sending and posting.
#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {

HandleMessageAnswerer handleAnswerer = nullptr;
// A timer's tick as the queue hands it out.
QMSG timerMessage(const TimerRecord& timer) {
    return QMSG{timer.hwnd,
                WM_TIMER,
                MPFROMSHORT(static_cast<USHORT>(timer.id)),
                nullptr,
                static_cast<ULONG>(timer.firedAt),
                {0, 0},
                0};
}

// What a dispatched and a sent message have in common: the menu answers its own, a window without
// a procedure gets the default processing.
MRESULT deliver(WindowRecord& record, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (record.kind == WindowKind::Menu) return menuMessage(record, msg, mp1, mp2);
    if (record.procedure == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return record.procedure(hwnd, msg, mp1, mp2);
}

}  // namespace

void setHandleMessageAnswerer(HandleMessageAnswerer answerer) {
    handleAnswerer = answerer;
}

void enqueue(const QMSG& message) {
    if (services() == nullptr || services()->queueHandle == 0) return;
    services()->queue.push_back(message);
}

bool matchesFilter(const QMSG& message, HWND filter, ULONG first, ULONG last) {
    if (filter != NULLHANDLE && message.hwnd != filter) {
        const WindowRecord* record = windowRecord(message.hwnd);
        if (record == nullptr || (record->parent != filter && record->frame != filter)) return false;
    }
    if (first == 0 && last == 0) return true;
    if (first <= last) return message.msg >= first && message.msg <= last;
    // An inverted range excludes the messages between last and first.
    return message.msg <= last || message.msg >= first;
}

namespace {
// A WinGetMsg/WinPeekMsg filter; its test holds one reference, which std::function keeps in
// place, so taking a message allocates nothing.
struct Filter {
    HWND window;
    ULONG first, last;
    std::function<bool(const QMSG&)> accept() const {
        return [this](const QMSG& m) { return matchesFilter(m, window, first, last); };
    }
};
}  // namespace

bool takeMessage(QMSG* out, bool remove, const std::function<bool(const QMSG&)>& accept) {
    WindowServices* s = services();
    if (s == nullptr || s->queueHandle == 0) return false;
    for (auto it = s->queue.begin(); it != s->queue.end(); ++it) {
        if (!accept(*it)) continue;
        *out = *it;
        if (remove) s->queue.erase(it);
        return true;
    }
    // Repaints come after the queued messages, timer ticks last.
    for (auto& [handle, record] : s->windows) {
        if (record->kind != WindowKind::Client || !record->paintOwed) continue;
        QMSG paint{handle, WM_PAINT, nullptr, nullptr, messageTime(), {0, 0}, 0};
        if (!accept(paint)) continue;
        *out = paint;
        if (remove) record->paintOwed = false;
        return true;
    }
    TimerRecord* earliest = nullptr;
    for (auto& [key, timer] : s->timers) {
        if (!timer.tickUnread || !accept(timerMessage(timer))) continue;
        if (earliest == nullptr || timer.firedAt < earliest->firedAt) earliest = &timer;
    }
    if (earliest == nullptr) return false;
    *out = timerMessage(*earliest);
    if (remove) earliest->tickUnread = false;
    return true;
}

}  // namespace platform_internal

using namespace platform_internal;

HMQ WinCreateMsgQueue(HAB hab, LONG queueSize) {
    WindowServices* s = services();
    if (s == nullptr || !s->up || hab != s->anchor) return 0;
    if (queueSize != 0) trace("WinCreateMsgQueue: queue sizes are not limited\n");
    if (s->queueHandle != 0) return 0;
    s->queueHandle = 1;
    return s->queueHandle;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    WindowServices* s = services();
    if (s == nullptr || hmq == 0 || hmq != s->queueHandle) return FALSE;
    s->queue.clear();
    s->queueHandle = 0;
    return TRUE;
}

BOOL WinPeekMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last, ULONG flags) {
    if (qmsg == nullptr || !windowServicesUp() || hab != services()->anchor) return FALSE;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!windowServicesUp()) return FALSE;
    const Filter wanted{filter, first, last};
    return takeMessage(qmsg, (flags & PM_REMOVE) != 0, wanted.accept()) ? TRUE : FALSE;
}

BOOL WinGetMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last) {
    if (qmsg == nullptr) return FALSE;
    *qmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0};
    if (!windowServicesUp() || hab != services()->anchor || services()->queueHandle == 0) return FALSE;
    const Filter wanted{filter, first, last};
    const std::function<bool(const QMSG&)> accept = wanted.accept();
    // Objects whose deletion was deferred (deleteLater) go here, between two messages: Qt runs them
    // only when an event loop of its own returns, and this loop is not one. Not inside a dispatch,
    // where a caller further up may still use them.
    if (!insideDispatch()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (;;) {
        if (!windowServicesUp() || services()->queueHandle == 0) {
            *qmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0};
            return FALSE;
        }
        if (takeMessage(qmsg, true, accept)) return qmsg->msg == WM_QUIT ? FALSE : TRUE;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

MRESULT WinDispatchMsg(HAB hab, PQMSG qmsg) {
    if (qmsg == nullptr || !windowServicesUp() || hab != services()->anchor) return nullptr;
    WindowRecord* record = windowRecord(qmsg->hwnd);
    if (record == nullptr) return nullptr;
    // Changes drawn meanwhile are shown when it ends.
    const DispatchScope scope;
    return deliver(*record, qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!windowServicesUp() || services()->queueHandle == 0) return FALSE;
    if (hwnd != NULLHANDLE && windowRecord(hwnd) == nullptr) return FALSE;
    enqueue(QMSG{hwnd, msg, mp1, mp2, messageTime(), {0, 0}, 0});
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!windowServicesUp()) return nullptr;
    MRESULT answer = nullptr;
    if (handleAnswerer != nullptr && handleAnswerer(hwnd, msg, mp1, mp2, &answer)) return answer;
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return nullptr;
    return deliver(*record, hwnd, msg, mp1, mp2);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM) {
    noteDefaultProcessing(msg);
    if (msg == WM_CLOSE) WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
    (void)hwnd;
    return nullptr;
}
