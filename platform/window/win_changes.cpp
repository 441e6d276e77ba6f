// SPDX-License-Identifier: MIT
// Changed rectangles of the clients' retained pictures: collected while a message is dispatched
// and shown with one window update when the dispatch ends, or when events are handled meanwhile (a
// loop of the program's own inside the dispatch); outside a dispatch each change is shown at once.
#include <QAbstractEventDispatcher>
#include <QPointer>
#include <algorithm>

#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {

int dispatchDepth = 0;

qint64 area(const QRect& rect) {
    return qint64{rect.width()} * rect.height();
}

// Shows what was collected for one client: the rectangles become one update of the widget.
void flushClient(WindowRecord& client) {
    if (client.changes.count == 0) return;
    const QRect whole(QPoint(0, 0), client.picture.size());
    QRegion region;
    for (int i = 0; i < client.changes.count; ++i) {
        const QRect rect = client.changes.rects[i].intersected(whole);
        if (rect.isEmpty()) continue;
        const QRect shown = widgetRectOf(client, rect);
        region += shown;
        client.requested.add(shown);
    }
    client.changes.clear();
    if (region.isEmpty() || client.clientWidget == nullptr) return;
    client.ownUpdates += region;
    client.clientWidget->update(region);
}

void flushAll() {
    WindowServices* s = services();
    if (s == nullptr) return;
    for (auto& [handle, record] : s->windows) {
        if (record->kind == WindowKind::Client) flushClient(*record);
    }
}

// A loop of the program's own inside a window procedure shows the changes made before it goes on
// handling events, whether it waits for them or not.
void flushBeforeEvents() {
    // The thread's dispatcher lives as long as its application: one connection to each.
    static QPointer<QAbstractEventDispatcher> hooked;
    if (!hooked.isNull()) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) return;
    hooked = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { flushAll(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] { flushAll(); });
}

}  // namespace

void RectSet::add(QRect rect) {
    // Overlapping rectangles, and neighbours whose union wastes nothing, become one: each pel is
    // shown once and the number of rectangles stays small.
    for (int i = 0; i < count;) {
        const QRect& kept = rects[i];
        QRect joined;
        bool overlap;
        if (kept.isValid() && rect.isValid()) {
            // What united and intersects give for valid rectangles, without a call for each.
            joined =
                QRect(QPoint(std::min(kept.left(), rect.left()), std::min(kept.top(), rect.top())),
                      QPoint(std::max(kept.right(), rect.right()), std::max(kept.bottom(), rect.bottom())));
            overlap = kept.left() <= rect.right() && rect.left() <= kept.right() &&
                      kept.top() <= rect.bottom() && rect.top() <= kept.bottom();
        } else {
            joined = kept.united(rect);
            overlap = kept.intersects(rect);
        }
        if (overlap || area(joined) <= area(kept) + area(rect)) {
            rect = joined;
            rects[i] = rects[--count];
            i = 0;
        } else {
            ++i;
        }
    }
    if (count == capacity) {
        for (int i = 1; i < count; ++i) rects[0] = rects[0].united(rects[i]);
        rect = rect.united(rects[0]);
        count = 0;
    }
    rects[count++] = rect;
}

void askOwnRepaint(WindowRecord& client, const QRect& widgetRect) {
    client.ownUpdates += widgetRect;
    client.requested.add(widgetRect);
    if (client.clientWidget != nullptr) client.clientWidget->update(widgetRect);
}

bool insideDispatch() {
    return dispatchDepth > 0;
}

void noteClientChange(WindowRecord& client, const QRect& rect) {
    client.changes.add(rect);
    if (dispatchDepth == 0) {
        flushClient(client);
    } else {
        flushBeforeEvents();
    }
}

DispatchScope::DispatchScope() {
    ++dispatchDepth;
}

DispatchScope::~DispatchScope() {
    --dispatchDepth;
    flushAll();
}

}  // namespace platform_internal
