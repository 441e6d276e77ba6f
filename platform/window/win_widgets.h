// SPDX-License-Identifier: MIT
// The Qt widgets behind a standard frame window and its client.
#pragma once

#include <QMainWindow>
#include <QWidget>

#include "platform/os2def.h"

namespace platform_internal {
struct ClientView;
struct WindowRecord;
}  // namespace platform_internal

// The frame: title bar, menu bar and fixed size; the close request becomes WM_CLOSE for the client.
class FrameWidget : public QMainWindow {
public:
    // Only the client's handle is kept: the close request and the keys go to it.
    FrameWidget(HWND frame, HWND client);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    HWND client_;
};

// The client: shows the retained picture and turns input into queued messages.
class ClientWidget : public QWidget {
public:
    explicit ClientWidget(HWND client);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the region of the picture by copying its rows into the backing store, each pel repeated
    // at the zoom, black around it in full screen; false when this paint cannot be done so
    // (another kind of device or pel ratio, a shared painter).
    bool copyRows(const QRegion& region, const QImage& shown, const platform_internal::ClientView& view);
    void paintScaled(platform_internal::WindowRecord& client, const QRegion& region, bool onlyOwn,
                     const QImage& shown, const platform_internal::ClientView& view);
    void postMouse(QMouseEvent* event, ULONG firstMessage);
    void applicationStateChanged(Qt::ApplicationState state);
    HWND client_;
    bool shownDrawing_ = false;
};

namespace platform_internal {
// Turns a Qt key event into WM_CHAR for the client (merging, auto-repeat, key state).
void translateKey(HWND client, QKeyEvent* event, bool pressed);
}  // namespace platform_internal
