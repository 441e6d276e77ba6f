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

// Rectangles that do not overlap as one region. Lying one above the other (the ball and the paddle)
// they are already bands, given to Qt in one go; else they are added up.
QRegion regionOf(QRect* rects, int count) {
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && rects[j].top() < rects[j - 1].top(); --j) std::swap(rects[j], rects[j - 1]);
    }
    bool bands = true;
    for (int i = 1; i < count && bands; ++i) bands = rects[i].top() > rects[i - 1].bottom();
    QRegion region;
    if (bands) {
        region.setRects(rects, count);
    } else {
        for (int i = 0; i < count; ++i) region += rects[i];
    }
    return region;
}

// Shows what was collected for one client: the rectangles become one update of the widget.
void flushClient(WindowRecord& client) {
    if (client.changes.count == 0) return;
    const QRect whole(QPoint(0, 0), client.picture.size());
    QRect shown[RectSet::capacity];
    int count = 0;
    for (int i = 0; i < client.changes.count; ++i) {
        const QRect rect = client.changes.rects[i].intersected(whole);
        if (rect.isEmpty()) continue;
        shown[count] = widgetRectOf(client, rect);
        noteOwnUpdate(client, shown[count]);
        ++count;
    }
    client.changes.clear();
    if (count == 0 || client.clientWidget == nullptr) return;
    if (count == 1) {
        client.clientWidget->update(shown[0]);
    } else {
        client.clientWidget->update(regionOf(shown, count));
    }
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

bool RectSet::add(QRect rect) {
    // Overlapping rectangles, and neighbours whose union wastes nothing, become one: each pel is
    // shown once and the number of rectangles stays small.
    if (rect.isValid()) {
        // Most often drawn again where something was drawn already.
        for (int i = 0; i < count; ++i) {
            const QRect& kept = rects[i];
            if (kept.left() <= rect.left() && rect.right() <= kept.right() && kept.top() <= rect.top() &&
                rect.bottom() <= kept.bottom())
                return true;
        }
    }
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
    bool exact = true;
    if (count == capacity) {
        for (int i = 1; i < count; ++i) rects[0] = rects[0].united(rects[i]);
        rect = rect.united(rects[0]);
        count = 0;
        exact = false;
    }
    rects[count++] = rect;
    return exact;
}

bool RectSet::covers(const QRect& rect) const {
    // The rectangles do not overlap: the pels of the rectangle they hold add up.
    qint64 held = 0;
    for (int i = 0; i < count; ++i) held += area(rects[i].intersected(rect));
    return held == area(rect);
}

void noteOwnUpdate(WindowRecord& client, const QRect& widgetRect) {
    if (client.ownOverflowed) {
        client.requested.add(widgetRect);
        client.ownBeyond += widgetRect;
        return;
    }
    const RectSet before = client.requested;
    if (client.requested.add(widgetRect)) return;
    // The set now holds more than was asked: from here on the exact region is kept as well.
    client.ownOverflowed = true;
    client.ownBeyond = QRegion();
    for (int i = 0; i < before.count; ++i) client.ownBeyond += before.rects[i];
    client.ownBeyond += widgetRect;
}

bool takeOwnUpdates(WindowRecord& client, const QRegion& region) {
    bool own = true;
    if (client.ownOverflowed) {
        own = (region - client.ownBeyond).isEmpty();
    } else {
        for (const QRect& rect : region) {
            if (!client.requested.covers(rect)) {
                own = false;
                break;
            }
        }
    }
    client.ownOverflowed = false;
    if (!client.ownBeyond.isEmpty()) client.ownBeyond = QRegion();
    return own;
}

void askOwnRepaint(WindowRecord& client, const QRect& widgetRect) {
    noteOwnUpdate(client, widgetRect);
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
