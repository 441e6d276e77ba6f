// SPDX-License-Identifier: MIT
#include "win_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_zoom_kernels.h"

using namespace platform_internal;

FrameWidget::FrameWidget(HWND frame, HWND client) : frame_(frame), client_(client) {
    // Ctrl+Q is the close button's twin; the shortcut takes the press, so the client never
    // reads it as a q.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    QObject::connect(quit, &QShortcut::activated, this, [this] { close(); });
}

void FrameWidget::closeEvent(QCloseEvent* event) {
    // The window manager's close goes to the program, which decides.
    event->ignore();
    if (windowRecord(client_) != nullptr) WinPostMsg(client_, WM_CLOSE, nullptr, nullptr);
}

void FrameWidget::keyPressEvent(QKeyEvent* event) {
    translateKey(client_, event, true);
}
void FrameWidget::keyReleaseEvent(QKeyEvent* event) {
    translateKey(client_, event, false);
}

ClientWidget::ClientWidget(HWND client) : client_(client) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state) { applicationStateChanged(state); });
}

void ClientWidget::paintEvent(QPaintEvent* event) {
    WindowRecord* record = windowRecord(client_);
    if (record == nullptr) return;
    // Anything Qt wants repainted that the program did not draw itself is an expose.
    const bool onlyOwn = takeOwnUpdates(*record, event->region());
    if (!onlyOwn) record->paintOwed = true;
    const ClientView view = clientView(*record);
    const QImage shown = shownPicture(*record);
    if (copyRows(event->region(), shown, view)) {
        record->requested.clear();
    } else {
        paintScaled(*record, event->region(), onlyOwn, shown, view);
    }
    if (!shownDrawing_ && onlyOwn) {
        // The first paint of what the program drew, with the wall clock, for the start-up benchmark.
        shownDrawing_ = true;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char text[64];
        std::snprintf(text, sizeof text, "first paint at %lld us\n",
                      static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
        trace(text);
    }
}

namespace {

void blackRows(uchar* to, qsizetype stride, int width, int rows) {
    for (int row = 0; row < rows; ++row, to += stride) {
        auto* pels = reinterpret_cast<QRgb*>(to);
        std::fill(pels, pels + width, opaqueBlack);
    }
}

// Where a paint copies from and to.
struct CopyPlan {
    const uchar* shownBits;
    qsizetype shownStride;
    uchar* storeBits;
    qsizetype storeStride;
    QPoint storeOffset;  // the widget's position in the store
};

// Shows one rectangle of the widget (widget coordinates) in the store: the picture's pels each
// repeated factor x factor times, black around the picture. Rows showing the same picture row are
// copies of the first of them.
template <bool opaque>
void showRect(const QRect& rect, QSize shownSize, const ClientView& view, const CopyPlan& plan) {
    const int factor = view.factor;
    const QRect whole(view.offset, shownSize * factor);
    const int width = rect.width();
    uchar* to = plan.storeBits + qsizetype{rect.top() - plan.storeOffset.y()} * plan.storeStride +
                qsizetype{rect.left() - plan.storeOffset.x()} * qsizetype{sizeof(QRgb)};
    const int inLeft = std::max(rect.left(), whole.left()), inRight = std::min(rect.right(), whole.right());
    const int inTop = std::max(rect.top(), whole.top()), inBottom = std::min(rect.bottom(), whole.bottom());
    if (inLeft > inRight || inTop > inBottom) {
        blackRows(to, plan.storeStride, width, rect.height());
        return;
    }
    blackRows(to, plan.storeStride, width, inTop - rect.top());
    to += qsizetype{inTop - rect.top()} * plan.storeStride;
    const int blackLeft = inLeft - rect.left(), blackRight = rect.right() - inRight;
    const int insideWidth = inRight - inLeft + 1;
    const int firstColumn = inLeft - whole.left();
    int pictureRow = (inTop - whole.top()) / factor;
    int rowsLeft = factor - (inTop - whole.top()) % factor;  // of the first picture row's block
    const uchar* from = plan.shownBits + qsizetype{pictureRow} * plan.shownStride;
    if (factor == 1) {
        const int rows = inBottom - inTop + 1;
        if (blackLeft > 0) blackRows(to, plan.storeStride, blackLeft, rows);
        if (blackRight > 0)
            blackRows(to + qsizetype{width - blackRight} * qsizetype{sizeof(QRgb)}, plan.storeStride,
                      blackRight, rows);
        uchar* inside = to + qsizetype{blackLeft} * qsizetype{sizeof(QRgb)};
        const uchar* pels = from + qsizetype{firstColumn} * qsizetype{sizeof(QRgb)};
        if (opaque) {
            for (int row = 0; row < rows; ++row, inside += plan.storeStride, pels += plan.shownStride)
                std::memcpy(inside, pels, static_cast<size_t>(insideWidth) * sizeof(QRgb));
        } else {
            opaqueRows(inside, plan.storeStride, pels, plan.shownStride, insideWidth, rows);
        }
        to += qsizetype{rows} * plan.storeStride;
        blackRows(to, plan.storeStride, width, rect.bottom() - inBottom);
        return;
    }
    const Lanes lanes(std::min(factor, maxLaneFactor), firstColumn);
    const Lanes* wide = factor <= maxLaneFactor ? &lanes : nullptr;
    for (int y = inTop; y <= inBottom; ++y, to += plan.storeStride) {
        auto* row = reinterpret_cast<QRgb*>(to);
        if (y > inTop && rowsLeft != factor) {
            std::memcpy(to, to - plan.storeStride, static_cast<size_t>(width) * sizeof(QRgb));
        } else {
            if (blackLeft > 0) std::fill(row, row + blackLeft, opaqueBlack);
            if (blackRight > 0) std::fill(row + width - blackRight, row + width, opaqueBlack);
            scaledRow<opaque>(row + blackLeft, reinterpret_cast<const QRgb*>(from), firstColumn, insideWidth,
                              factor, wide, shownSize.width());
        }
        if (--rowsLeft == 0) {
            rowsLeft = factor;
            from += plan.shownStride;
        }
    }
    blackRows(to, plan.storeStride, width, rect.bottom() - inBottom);
}

}  // namespace

bool ClientWidget::copyRows(const QRegion& region, const QImage& shown, const ClientView& view) {
    // Onto a plain 32-bit backing store, showing is copying rows, each pel repeated at a zoom:
    // Qt's painter costs more to set up, clip and scale than the copy itself. Anything else goes
    // through the painter.
    if (shown.format() != QImage::Format_RGB32 || shown.isNull() || view.factor < 1 ||
        sharedPainter() != nullptr)
        return false;
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    auto* store = static_cast<QImage*>(device);
    const QImage::Format format = store->format();
    const bool opaque = format == QImage::Format_RGB32;
    if (!opaque && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (store->devicePixelRatio() != 1.0) return false;
    const QRect storeRect = store->rect().translated(offset);
    if (!storeRect.contains(region.boundingRect())) return false;
    // Pels shared with a copy would be copied away from the store by bits().
    if (!store->isDetached()) return false;
    const CopyPlan plan{shown.constBits(), shown.bytesPerLine(), store->bits(), store->bytesPerLine(),
                        offset};
    const QSize shownSize = shown.size();
    for (const QRect& rect : region) {
        if (opaque) {
            showRect<true>(rect, shownSize, view, plan);
        } else {
            showRect<false>(rect, shownSize, view, plan);
        }
    }
    return true;
}

void ClientWidget::paintScaled(WindowRecord& client, const QRegion& region, bool onlyOwn, const QImage& shown,
                               const ClientView& view) {
    QPainter painter(this);
    // Each pel stays a sharp block, zoomed or on screens with a pixel ratio above 1.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect whole(view.offset, shown.size() * view.factor);
    const auto pelAt = [&view](int widgetCoordinate, int offset) {
        return static_cast<int>(std::floor(static_cast<double>(widgetCoordinate - offset) / view.factor));
    };
    // Against a clip of several rectangles Qt composes pel by pel; clipped to the one rectangle
    // drawn, it copies rows.
    const bool clipEach = region.rectCount() > 1;
    const auto show = [&](const QRect& rect) {
        if (clipEach) painter.setClipRect(rect);
        const QRect inside = rect.intersected(whole);
        if (!inside.isEmpty()) {
            const QRect source(
                QPoint(pelAt(inside.left(), view.offset.x()), pelAt(inside.top(), view.offset.y())),
                QPoint(pelAt(inside.right(), view.offset.x()), pelAt(inside.bottom(), view.offset.y())));
            painter.drawImage(widgetRectOf(client, source), shown, source);
        }
        // Around the picture in full screen.
        if (!whole.contains(rect)) {
            for (const QRect& border : QRegion(rect) - QRegion(whole)) painter.fillRect(border, Qt::black);
        }
    };
    // The program's own changes are a few rectangles that do not overlap: each is drawn once.
    if (onlyOwn) {
        for (int i = 0; i < client.requested.count; ++i) show(client.requested.rects[i]);
    } else {
        for (const QRect& rect : region) show(rect);
    }
    client.requested.clear();
}

void ClientWidget::resizeEvent(QResizeEvent* event) {
    WindowRecord* record = windowRecord(client_);
    if (record == nullptr) return;
    const QSize before = record->picture.size();
    if (!record->fullScreen) resizeClientPicture(*record, width() / record->zoom, height() / record->zoom);
    // A new zoom or full screen shows the same picture: the program owes no repaint for it.
    if (event->oldSize().isValid() && record->picture.size() == before) {
        noteOwnUpdate(*record, rect());
    }
}

void ClientWidget::keyPressEvent(QKeyEvent* event) {
    // F1 belongs to the frame (help); everything else is the program's.
    if (event->key() == Qt::Key_F1) {
        event->ignore();
        return;
    }
    translateKey(client_, event, true);
}

void ClientWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        event->ignore();
        return;
    }
    translateKey(client_, event, false);
}

void ClientWidget::focusOutEvent(QFocusEvent* event) {
    // The releases go to the window that took the focus. Our own menu, box or help window taking it
    // is no news for the client; another program taking it is, through the application's state.
    forgetKeyState();
    QWidget::focusOutEvent(event);
}

void ClientWidget::applicationStateChanged(Qt::ApplicationState state) {
    // The client is told it lost the focus when the program as a whole did, to another program.
    if (state != Qt::ApplicationActive) WinPostMsg(client_, WM_SETFOCUS, nullptr, MPFROMSHORT(FALSE));
}

namespace {
// A position between pels belongs to the pel it lies in, in client coordinates from the lower left.
MPARAM clientPoint(const WindowRecord& client, const QPointF& position) {
    const ClientView view = clientView(client);
    const int x = static_cast<int>(std::floor((position.x() - view.offset.x()) / view.factor));
    const int y = client.picture.height() - 1 -
                  static_cast<int>(std::floor((position.y() - view.offset.y()) / view.factor));
    return MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(y));
}

void notePointer(WindowRecord& client, MPARAM point) {
    client.pointerOver = true;
    client.pointer = {static_cast<SHORT>(SHORT1FROMMP(point)), static_cast<SHORT>(SHORT2FROMMP(point))};
}
}  // namespace

void ClientWidget::postMouse(QMouseEvent* event, ULONG firstMessage) {
    int button = 0;
    switch (event->button()) {
        case Qt::LeftButton:
            button = 0;
            break;
        case Qt::RightButton:
            button = 1;
            break;
        case Qt::MiddleButton:
            button = 2;
            break;
        default:
            return;
    }
    WindowRecord* record = windowRecord(client_);
    if (record == nullptr) return;
    flushHeldKeyRelease();
    const MPARAM point = clientPoint(*record, event->position());
    notePointer(*record, point);
    WinPostMsg(client_, firstMessage + 3 * button, point, nullptr);
}

void ClientWidget::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    postMouse(event, WM_BUTTON1DOWN);
}
void ClientWidget::mouseReleaseEvent(QMouseEvent* event) {
    postMouse(event, WM_BUTTON1UP);
}
void ClientWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    postMouse(event, WM_BUTTON1DBLCLK);
}

void ClientWidget::mouseMoveEvent(QMouseEvent* event) {
    WindowServices* s = services();
    WindowRecord* record = windowRecord(client_);
    if (s == nullptr || record == nullptr) return;
    const MPARAM mp1 = clientPoint(*record, event->position());
    notePointer(*record, mp1);
    // Only the latest position of an unread move matters.
    if (!s->queue.empty() && s->queue.back().hwnd == client_ && s->queue.back().msg == WM_MOUSEMOVE) {
        s->queue.back().mp1 = mp1;
        return;
    }
    WinPostMsg(client_, WM_MOUSEMOVE, mp1, nullptr);
}

void ClientWidget::enterEvent(QEnterEvent* event) {
    if (WindowRecord* record = windowRecord(client_))
        notePointer(*record, clientPoint(*record, event->position()));
    QWidget::enterEvent(event);
}

void ClientWidget::leaveEvent(QEvent* event) {
    if (WindowRecord* record = windowRecord(client_)) record->pointerOver = false;
    QWidget::leaveEvent(event);
}
