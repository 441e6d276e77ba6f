// SPDX-License-Identifier: MIT
// Window services: how a client's picture is shown in its widget (whole-number zoom, full screen,
// an overlay text) while the program keeps drawing in the client's own pels.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {

// Decides how large and where a client's picture appears, and lays overlay and badge texts over a
// copy of it. The Win calls find their record through one check that rejects unknown handles,
// windows that are not clients and stopped services, then change the record's zoom, full-screen
// flag or texts and ask the widgets to follow. Painting and mouse handling take factor and offset
// from clientView, so what is shown and where a click lands agree. The picture itself keeps its
// own size in pels throughout.
WindowRecord* clientRecordOf(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (!windowServicesUp() || record == nullptr || record->kind != WindowKind::Client) return nullptr;
    return record;
}

QRect availableArea(QWidget* widget) {
    QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The frame follows its client's fixed size again, at the client's window factor.
void fixClientSize(WindowRecord& client) {
    client.clientWidget->setFixedSize(client.picture.size() * client.zoom);
}

}  // namespace

WindowRecord* clientOfFrame(HWND frame) {
    WindowServices* s = services();
    if (s == nullptr) return nullptr;
    for (auto& [handle, record] : s->windows) {
        if (record->frame == frame && record->kind == WindowKind::Client) return record.get();
    }
    return nullptr;
}

// The left and top edges are checked last, so a window larger than the area keeps its title bar
// corner visible. With an area of columns 0 to 1919, a window 2000 wide at 10 first moves to -80
// and then to 0. An empty area, as when there is no screen, leaves the rectangle as it was.
QRect keptOnScreen(WindowRecord& frame, QRect outer) {
    const QRect area = availableArea(frame.frameWidget);
    if (area.isEmpty()) return outer;
    if (outer.right() > area.right()) outer.moveRight(area.right());
    if (outer.left() < area.left()) outer.moveLeft(area.left());
    if (outer.bottom() > area.bottom()) outer.moveBottom(area.bottom());
    if (outer.top() < area.top()) outer.moveTop(area.top());
    return outer;
}

// The frame's margins come off the area before dividing. With 1920x1080 available, margins of 0
// across and 40 down and a 640x350 client, 1920/640 gives 3 and 1040/350 gives 2, so the answer is
// 2. A client too big for the screen still gets 1.
int largestZoom(WindowRecord& frame, QSize clientSize) {
    if (frame.frameWidget == nullptr || clientSize.isEmpty()) return 1;
    const QRect area = availableArea(frame.frameWidget);
    const QMargins m = frameMargins(frame);
    const int across = (area.width() - m.left() - m.right()) / clientSize.width();
    const int down = (area.height() - m.top() - m.bottom()) / clientSize.height();
    return std::max(1, std::min(across, down));
}

// Full screen ignores the stored zoom and takes the largest whole factor that fits the widget,
// with the rest split around the picture. A 640x350 picture on 1920x1080 gets factor 3, filling
// 1920x1050, and offset (0, 15).
ClientView clientView(const WindowRecord& client) {
    if (!client.fullScreen || client.clientWidget == nullptr || client.picture.isNull()) {
        return ClientView{client.zoom, QPoint(0, 0)};
    }
    const QSize shown = client.clientWidget->size();
    const QSize picture = client.picture.size();
    const int factor =
        std::max(1, std::min(shown.width() / picture.width(), shown.height() / picture.height()));
    return ClientView{factor, QPoint((shown.width() - picture.width() * factor) / 2,
                                     (shown.height() - picture.height() * factor) / 2)};
}

// Takes picture pels counted from the top left, not the program's lower-left coordinates.
QRect widgetRectOf(const WindowRecord& client, const QRect& pictureRect) {
    const ClientView view = clientView(client);
    return QRect(pictureRect.topLeft() * view.factor + view.offset, pictureRect.size() * view.factor);
}

namespace {

constexpr int kColumnGap = 12;
// A column cut short keeps this much.
constexpr int kNarrowest = 40;

void drawOverlayTable(QPainter& painter, const WindowRecord& client) {
    const QRect area = client.overlayArea;
    const QStringList lines = client.overlayText.split(QLatin1Char('\n'));
    const QFontMetrics metrics = painter.fontMetrics();
    std::vector<int> widths;
    for (const QString& line : lines) {
        if (!line.contains(QLatin1Char('\t'))) continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Grows to the longest row seen, so the drawing loop below can index widths by field for
        // every row with a tab.
        if (widths.size() < static_cast<std::size_t>(fields.size())) widths.resize(fields.size(), 0);
        for (qsizetype i = 0; i < fields.size(); ++i)
            widths[i] = std::max(widths[i], metrics.horizontalAdvance(fields[i]) + 1);
    }
    // Each column brings a gap and the last gap is taken off again: widths 50 and 30 make 62 + 42
    // - 12 = 92. The lower bound gives 0 rather than -12 when no line has a tab.
    const auto total = [&] {
        int sum = 0;
        for (int width : widths) sum += width > 0 ? width + kColumnGap : 0;
        return std::max(0, sum - kColumnGap);
    };
    const int room = area.width() - 2 * kColumnGap;
    if (!widths.empty() && total() > room) {
        // Only the widest column pays for the lack of room. At a total of 350 in a room of 300, a
        // widest column of 120 shrinks to 70; the width is changed through the reference, so the
        // next total() already counts it.
        int& widest = *std::max_element(widths.begin(), widths.end());
        widest = std::max(kNarrowest, widest - (total() - room));
    }
    const int left = area.left() + (area.width() - total()) / 2;
    // Whole pels per row: 11 lines in a height of 200 get 18 each, and the last 2 pel rows stay
    // empty.
    const int band = area.height() / std::max<qsizetype>(1, lines.size());
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const QRect line(area.left(), area.top() + static_cast<int>(row) * band, area.width(), band);
        const bool highlighted = row == client.overlayHighlight;
        // Bit n dims row n, counted from 0 at the top, so a mask of 5 dims rows 0 and 2. The test
        // against 32 comes first because shifting a 32-bit value that far is undefined; later rows
        // are never dimmed.
        const bool dimmed = row < 32 && (client.overlayDimmed & (1u << row)) != 0;
        if (highlighted) painter.fillRect(line.adjusted(4, 1, -4, -1), Qt::white);
        painter.setPen(highlighted ? (dimmed ? Qt::darkGray : Qt::black) : (dimmed ? Qt::gray : Qt::white));
        if (!lines[row].contains(QLatin1Char('\t'))) {
            // A line without a tab, such as a heading, is centred over the whole area and had no
            // say in the column widths.
            painter.drawText(line, Qt::AlignCenter, lines[row]);
            continue;
        }
        const QStringList fields = lines[row].split(QLatin1Char('\t'));
        int x = left;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const int width = widths[i];
            if (width <= 0) continue;
            const QRect cell(x, line.top(), width, band);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(fields[i], Qt::ElideRight, width));
            x += width + kColumnGap;
        }
    }
}

}  // namespace

namespace {

// The label's text fills its band's height, less a margin.
QFont badgeFont(const WindowRecord& client) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max(8, client.badgeArea.height() - 4));
    font.setBold(true);
    return font;
}

// The label on a box as wide as its text, against its band's right edge.
void drawBadge(QPainter& painter, const WindowRecord& client) {
    const QFont font = badgeFont(client);
    const int width =
        std::min(client.badgeArea.width(), QFontMetrics(font).horizontalAdvance(client.badgeText) + 8);
    // QRect's right() is the last column inside, hence the + 1. For a band over columns 100 to 149
    // and a width of 30, the box starts at 120 and ends at 149.
    const QRect box(client.badgeArea.right() + 1 - width, client.badgeArea.top(), width,
                    client.badgeArea.height());
    painter.fillRect(box, Qt::black);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, client.badgeText);
}

}  // namespace

// With no text to show, the picture is handed back without a deep copy. Otherwise the drawing goes
// onto a copy, so the program's own pels survive and reappear when the text is taken away. The
// badge is drawn first, so an overlay covers it where the two meet.
QImage shownPicture(const WindowRecord& client) {
    if (client.overlayText.isEmpty() && client.badgeText.isEmpty()) return client.picture;
    QImage shown = client.picture.copy();
    QPainter painter(&shown);
    if (!client.badgeText.isEmpty()) drawBadge(painter, client);
    if (client.overlayText.isEmpty()) return shown;
    painter.fillRect(client.overlayArea, Qt::black);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(18);
    painter.setFont(font);
    if (client.overlayTable) {
        // A table of ten games and their names needs a size smaller than the notice's.
        font.setPixelSize(16);
        // The painter holds its own copy of the font, so the new size must be set again, and
        // before the table is drawn, because the columns are measured with the painter's metrics.
        painter.setFont(font);
        drawOverlayTable(painter, client);
    } else {
        painter.drawText(client.overlayArea, Qt::AlignCenter, client.overlayText);
    }
    return shown;
}

}  // namespace platform_internal

using namespace platform_internal;

// In full screen this is still the window's zoom, not the factor on show; 0 means the handle is no
// client.
LONG WinQueryClientZoom(HWND client) {
    WindowRecord* record = clientRecordOf(client);
    return record != nullptr ? record->zoom : 0;
}

LONG WinQueryMaxClientZoom(HWND client) {
    WindowRecord* record = clientRecordOf(client);
    if (record == nullptr) return 0;
    WindowRecord* frame = windowRecord(record->frame);
    return frame != nullptr ? largestZoom(*frame, record->picture.size()) : 1;
}

LONG WinSetClientZoom(HWND client, LONG factor) {
    WindowRecord* record = clientRecordOf(client);
    if (record == nullptr) return 0;
    WindowRecord* frame = windowRecord(record->frame);
    if (frame == nullptr || frame->frameWidget == nullptr || record->clientWidget == nullptr)
        return record->zoom;
    // The request is held between 1 and what the screen can take, so callers must use the returned
    // zoom rather than the one they asked for.
    const int zoom =
        static_cast<int>(std::clamp<LONG>(factor, 1, largestZoom(*frame, record->picture.size())));
    if (zoom == record->zoom) return zoom;
    // Stored before the widget is resized, because the resize handler divides the widget's size by
    // it. Going from 1 to 2, a 320x200 picture gets a 640x400 widget, and 640/2 keeps it 320 wide;
    // the old zoom would enlarge the picture instead.
    record->zoom = zoom;
    // In full screen the new zoom only waits in the record; fixClientSize applies it on the way
    // back to a window.
    if (record->fullScreen) return zoom;
    FrameWidget* widget = frame->frameWidget;
    const QPoint centre = widget->frameGeometry().center();
    fixClientSize(*record);
    // Makes the frame take up its client's new size now, since the next line reads the frame's
    // geometry to place it around the old centre.
    widget->layout()->activate();
    QRect placed(QPoint(0, 0), widget->frameGeometry().size());
    placed.moveCenter(centre);
    widget->move(keptOnScreen(*frame, placed).topLeft());
    return zoom;
}

BOOL WinQueryClientFullScreen(HWND client) {
    WindowRecord* record = clientRecordOf(client);
    return record != nullptr && record->fullScreen ? TRUE : FALSE;
}

// A null where just asks whether the pointer is over the client. On FALSE the caller's point is
// left unwritten.
BOOL WinQueryClientPointer(HWND client, PPOINTL where) {
    const WindowRecord* record = clientRecordOf(client);
    if (record == nullptr || !record->pointerOver) return FALSE;
    if (where != nullptr) *where = record->pointer;
    return TRUE;
}

BOOL WinSetClientFullScreen(HWND client, BOOL on) {
    WindowRecord* record = clientRecordOf(client);
    if (record == nullptr) return FALSE;
    WindowRecord* frame = windowRecord(record->frame);
    if (frame == nullptr || frame->frameWidget == nullptr || record->clientWidget == nullptr) return FALSE;
    const bool wanted = on != FALSE;
    if (wanted == record->fullScreen) return TRUE;
    FrameWidget* widget = frame->frameWidget;
    if (wanted) {
        // Inside the decoration, which full screen takes away for a while.
        record->windowGeometry = widget->geometry();
        // From here on a resize of the widget leaves the picture's size alone.
        record->fullScreen = true;
        // The window was held to a fixed size by its layout and by equal minimum and maximum
        // sizes. Frame and client must both be released before showFullScreen, or they could not
        // grow to the screen.
        widget->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        record->clientWidget->setMinimumSize(0, 0);
        record->clientWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->showFullScreen();
    } else {
        // The fixed size first, while resizes still leave the picture alone.
        fixClientSize(*record);
        widget->showNormal();
        widget->layout()->setSizeConstraint(QLayout::SetFixedSize);
        widget->layout()->activate();
        widget->setGeometry(record->windowGeometry);
        // Cleared only after the old geometry is back: from here on a resize of the widget changes
        // the picture's size again.
        record->fullScreen = false;
    }
    record->clientWidget->update();
    return TRUE;
}

namespace {

// Shows a text over the picture in an area (client pels, origin lower left, upper-right
// exclusive), or takes it away for no text; the record's fields are the overlay's or the badge's.
// Only the shown picture changes: no WM_PAINT is owed for it.
WindowRecord* setShownText(HWND client, const RECTL* area, PCSZ text, QString WindowRecord::*textField,
                           QRect WindowRecord::*areaField) {
    WindowRecord* record = clientRecordOf(client);
    if (record == nullptr) return nullptr;
    const QString shown = text != nullptr ? fromProgramText(text) : QString();
    // Starts from the area last used, so a text that moves or goes away also has its old place
    // repainted.
    QRect changed = record->*areaField;
    if (!shown.isEmpty()) {
        // A text without an area is refused before any field changes, so what was shown before
        // stays.
        if (area == nullptr) return nullptr;
        const int height = record->picture.height();
        // Flips to rows from the top, with both corners inside the rectangle. For a picture 200
        // high, yBottom 10 and yTop 30 become rows 170 to 189, which is 20 rows, and xRight 50
        // makes 49 the last column.
        record->*areaField = QRect(QPoint(area->xLeft, height - area->yTop),
                                   QPoint(area->xRight - 1, height - 1 - area->yBottom))
                                 .normalized();
        changed |= record->*areaField;
    }
    record->*textField = shown;
    if (record->clientWidget != nullptr && !changed.isEmpty())
        askOwnRepaint(*record, widgetRectOf(*record, changed));
    return record;
}

// A plain notice resets the highlight to -1 and the dimmed mask to 0, so marks from an earlier
// table do not linger in the record.
BOOL setOverlay(HWND client, const RECTL* area, PCSZ text, bool table, LONG highlighted, ULONG dimmed) {
    WindowRecord* record =
        setShownText(client, area, text, &WindowRecord::overlayText, &WindowRecord::overlayArea);
    if (record == nullptr) return FALSE;
    record->overlayTable = table;
    record->overlayHighlight = table ? highlighted : -1;
    record->overlayDimmed = table ? dimmed : 0;
    return TRUE;
}

}  // namespace

// The badge has its own text and area, so setting or removing it leaves an overlay in place.
BOOL WinSetClientBadge(HWND client, const RECTL* area, PCSZ text) {
    return setShownText(client, area, text, &WindowRecord::badgeText, &WindowRecord::badgeArea) != nullptr;
}

BOOL WinSetClientOverlay(HWND client, const RECTL* area, PCSZ text) {
    return setOverlay(client, area, text, false, -1, 0);
}

// Newlines in the text separate rows and tabs separate columns. The highlighted row counts from 0,
// and -1 matches no row.
BOOL WinSetClientOverlayTable(HWND client, const RECTL* area, PCSZ text, LONG highlighted, ULONG dimmed) {
    return setOverlay(client, area, text, true, highlighted, dimmed);
}
