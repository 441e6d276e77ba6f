// SPDX-License-Identifier: MIT
// Window services: the retained picture of a client window, which the drawing services draw on,
// and the repaints that its changes ask for.
#include <QWidget>
#include <algorithm>

#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_widgets.h"
#include "window_internal.h"

namespace platform_internal {

QImage* clientPicture(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Client) return nullptr;
    return &record->picture;
}

void clientPictureChanged(HWND hwnd, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
    WindowRecord* record = windowRecord(hwnd);
    if (record == nullptr || record->kind != WindowKind::Client || record->clientWidget == nullptr) return;
    // Clipped to the picture, in Qt's rows from the top; the bounds are ordered already.
    const LONG width = record->picture.width(), height = record->picture.height();
    const LONG left = std::max<LONG>(std::min(xLeft, xRight), 0),
               right = std::min<LONG>(std::max(xLeft, xRight), width);
    const LONG bottom = std::max<LONG>(std::min(yBottom, yTop), 0),
               top = std::min<LONG>(std::max(yBottom, yTop), height);
    if (left >= right || bottom >= top) return;
    noteClientChange(*record, QRect(left, height - top, right - left, top - bottom));
}

void clientValidated(HWND hwnd) {
    WindowRecord* record = windowRecord(hwnd);
    if (record != nullptr && record->kind == WindowKind::Client) record->paintOwed = false;
}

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
