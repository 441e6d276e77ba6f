// SPDX-License-Identifier: MIT
// Window services: the window table, window classes, frames with their client and menu, and the
// queries on them.
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {
// Keeps the records of the program's windows in the table of the window services and answers the
// window calls from it. A standard window is a frame record, a client record and, on request, a
// menu record, tied together by the frame's handle; destroying the frame follows those ties back.
// A class has to be registered before a window names it, because creation looks the procedure up
// there. That procedure can run in the middle of a call and change the table, so the code holds
// handles across it and looks records up again. The counter rises when a frame is destroyed, which
// tells holders of a client's picture to fetch it again.
unsigned goneCount = 0;
}  // namespace

unsigned windowsGone() {
    return goneCount;
}

void noteWindowsGone() {
    ++goneCount;
}

// An unknown handle gives null, and so does any handle while there are no services, so callers
// need a single check. The table keeps ownership: the pointer dies when the record is erased, so
// look it up again after calling a window procedure.
WindowRecord* windowRecord(HWND hwnd) {
    if (services() == nullptr) return nullptr;
    std::unique_ptr<WindowRecord>* record = services()->windows.find(hwnd);
    return record != nullptr ? record->get() : nullptr;
}

QWidget* frameWidget(HWND frame) {
    WindowRecord* record = windowRecord(frame);
    if (record == nullptr || record->kind != WindowKind::Frame) return nullptr;
    return record->frameWidget;
}

}  // namespace platform_internal

using namespace platform_internal;

// Registering a name again replaces its procedure and style. Clients created earlier keep the old
// procedure, which was copied into their record.
BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG windowDataBytes) {
    WindowServices* s = services();
    if (s == nullptr || !s->up || hab != s->anchor || className == nullptr || windowProc == nullptr)
        return FALSE;
    if (windowDataBytes != 0) trace("WinRegisterClass: window words are not supported\n");
    s->classes[className] = {windowProc, classStyle};
    return TRUE;
}

// Needs a message queue and returns the frame's handle, or 0 on failure. *client is cleared first
// and filled in only at the end, so it reads 0 after a failure and also while WM_CREATE is being
// handled.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG createFlags, PCSZ className, PCSZ title,
                        ULONG clientStyle, HMODULE resources, ULONG resourceId, PHWND client) {
    WindowServices* s = services();
    if (client != nullptr) *client = 0;
    if (!windowServicesUp() || s->queueHandle == 0) return 0;
    if (parent != HWND_DESKTOP) trace("WinCreateStdWindow: only frames on the desktop are supported\n");
    if (resources != NULLHANDLE) trace("WinCreateStdWindow: resources come from the program only\n");
    if (clientStyle != 0) trace("WinCreateStdWindow: client styles are not supported\n");
    const ULONG flags = createFlags != nullptr ? *createFlags : 0;
    PFNWP procedure = nullptr;
    if (className != nullptr) {
        // An unknown class fails the call, while a null class name goes on without a procedure and
        // gives a client that gets no WM_CREATE.
        auto it = s->classes.find(className);
        if (it == s->classes.end()) return 0;
        procedure = it->second.first;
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
    if ((flags & FCF_MENU) != 0) {
        menu = std::make_unique<WindowRecord>();
        menu->handle = s->windows.take();
        menu->kind = WindowKind::Menu;
        menu->parent = frame->handle;
        menu->frame = frame->handle;
    }
    // No record is in the table yet, so a failure only has to undo the widgets; the records go
    // with their unique_ptrs.
    if (!buildFrame(*frame, *clientRecord, menu.get(), title, flags, resourceId)) {
        destroyFrameWidgets(*frame);
        return 0;
    }
    // Copied out before std::move empties the two pointers.
    const HWND frameHandle = frame->handle;
    const HWND clientHandle = clientRecord->handle;
    s->windows.put(frameHandle, std::move(frame));
    s->windows.put(clientHandle, std::move(clientRecord));
    if (menu) {
        const HWND menuHandle = menu->handle;
        s->windows.put(menuHandle, std::move(menu));
    }

    // The records have to be in the table by now, because the procedure may ask about its own
    // handle: AppWindow::dispatch queries QW_PARENT during WM_CREATE.
    if (procedure != nullptr) {
        // A non-zero answer to WM_CREATE refuses the window.
        MRESULT refused = procedure(clientHandle, WM_CREATE, nullptr, nullptr);
        if (refused != nullptr) {
            WinDestroyWindow(frameHandle);
            return 0;
        }
    }
    // Looked up afresh, since the pointer from creation was moved away and the procedure may have
    // freed the record.
    WindowRecord* frameRecord = windowRecord(frameHandle);
    if (frameRecord == nullptr) return 0;  // destroyed while it was being created
    if ((frameStyle & WS_VISIBLE) != 0) {
        frameRecord->frameWidget->show();
        if (WindowRecord* c = windowRecord(clientHandle)) c->paintOwed = true;
    }
    if (client != nullptr) *client = clientHandle;
    return frameHandle;
}

// Takes down a frame with every record tied to it. WM_DESTROY goes out while the records still
// exist, then timers and queued messages are dropped, then the widgets go, and the records come
// last.
BOOL WinDestroyWindow(HWND hwnd) {
    if (!windowServicesUp()) return FALSE;
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return FALSE;
    if (record->kind != WindowKind::Frame) {
        trace("WinDestroyWindow: only frames can be destroyed\n");
        return FALSE;
    }
    const HWND frame = hwnd;
    // The handles are collected before any procedure runs, since a procedure may change the table
    // and upset a loop over it.
    std::vector<HWND> family;
    for (auto& [handle, r] : services()->windows) {
        if (r->frame == frame && handle != frame) family.push_back(handle);
    }
    // Children hear of it first, then the frame.
    for (HWND child : family) {
        WindowRecord* c = windowRecord(child);
        if (c != nullptr && c->procedure != nullptr) c->procedure(child, WM_DESTROY, nullptr, nullptr);
    }
    // A WM_DESTROY handler may have brought the services down, and then the queue and table used
    // below must not be touched.
    if (!windowServicesUp()) return TRUE;
    family.push_back(frame);
    for (HWND handle : family) {
        dropTimers(handle);
        auto& queue = services()->queue;
        queue.erase(
            std::remove_if(queue.begin(), queue.end(), [&](const QMSG& m) { return m.hwnd == handle; }),
            queue.end());
    }
    if (WindowRecord* f = windowRecord(frame)) destroyFrameWidgets(*f);
    // Counted before the records are erased, because a client's picture lives inside its record
    // and pointers to it end there.
    noteWindowsGone();
    for (HWND handle : family) services()->windows.erase(handle);
    return TRUE;
}

// A frame's parent is HWND_DESKTOP and it has no owner; for a client or menu both relations give
// the frame.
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

// Asking for FID_MENU gives 0 when the frame was created without FCF_MENU.
HWND WinWindowFromID(HWND parent, ULONG id) {
    WindowRecord* record = windowRecord(parent);
    if (record == nullptr || record->kind != WindowKind::Frame) return 0;
    for (auto& [handle, r] : services()->windows) {
        if (r->frame != parent || handle == parent) continue;
        if (id == FID_MENU && r->kind == WindowKind::Menu) return handle;
        if (id == FID_CLIENT && r->kind == WindowKind::Client) return handle;
    }
    if (id != FID_MENU && id != FID_CLIENT)
        trace("WinWindowFromID: only FID_MENU and FID_CLIENT are known\n");
    return 0;
}

// The origin is 0, 0 and the far edges are exclusive, so a client picture of 640 by 400 gives {0,
// 0, 640, 400}. A frame's size includes the desktop's window decorations; a menu handle fails.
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

// Paints nothing itself: it marks the client as owing a paint. The rectangle is not stored, so
// even a small one owes the same paint as null does. A frame handle is redirected to its client.
BOOL WinInvalidateRect(HWND hwnd, PRECTL rect, BOOL) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr) return FALSE;
    if (record->kind == WindowKind::Frame) {
        for (auto& [handle, r] : services()->windows) {
            if (r->frame == hwnd && r->kind == WindowKind::Client) record = r.get();
        }
    }
    if (record->kind != WindowKind::Client) return FALSE;
    // An empty rectangle, such as xLeft 10 with xRight 10, succeeds without owing a paint.
    if (rect != nullptr && (rect->xRight <= rect->xLeft || rect->yTop <= rect->yBottom)) return TRUE;
    record->paintOwed = true;
    return TRUE;
}
