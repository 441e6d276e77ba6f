// SPDX-License-Identifier: MIT
#include "tests/support/test_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>

#include "win_state.h"
#include "window_internal.h"

TestWindow::TestWindow() {
    // The last argument 0 keeps a platform that is already set. Qt reads the variable when the
    // application object is created, so this has to come before open.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

TestWindow::~TestWindow() {
    close();
}

// Each step needs the one before it. An early false leaves the handles made so far in the members,
// and close, called by the next open or the destructor, releases them.
bool TestWindow::open(AppWindow& window, PFNWP proc) {
    close();
    platform_test::clearShownBoxes();
    quitSeen_ = false;
    dispatched_.clear();
    window_ = &window;
    anchor_ = WinInitialize(0);
    // Set before the frame is created, so that a WM_CREATE handler can already use it. The two
    // window handles are stored only after creation returns, so that handler must take them from
    // its parameters.
    window.anchorBlock = anchor_;
    if (anchor_ == 0) return false;
    queue_ = WinCreateMsgQueue(anchor_, 0);
    if (queue_ == 0) return false;
    if (!WinRegisterClass(anchor_, appWindowTitle, proc, CS_SIZEREDRAW, 0)) return false;
    ULONG flags = appFrameFlags;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, appWindowTitle, appWindowTitle, 0,
                                NULLHANDLE, 1, &client_);
    window.frameWindow = frame_;
    window.clientWindow = client_;
    return frame_ != 0 && client_ != 0;
}

// A nonzero anchor_ marks the services as open, which makes a second call harmless. Window, queue
// and services go in the reverse order of their creation. The dispatched messages and quitSeen_
// are kept, so a test can still read them afterwards.
void TestWindow::close() {
    if (anchor_ == 0) return;
    if (frame_ != 0) WinDestroyWindow(frame_);
    if (queue_ != 0) WinDestroyMsgQueue(queue_);
    WinTerminate(anchor_);
    platform_test::setMessageBoxAnswerer(nullptr);
    anchor_ = 0;
    queue_ = 0;
    frame_ = 0;
    client_ = 0;
}

QWidget* TestWindow::clientWidget() const {
    QMainWindow* frame = frameWidget();
    return frame != nullptr ? frame->centralWidget() : nullptr;
}

// The cast gives null for a missing widget as well as for one of another type, and the callers
// test for that.
QMainWindow* TestWindow::frameWidget() const {
    return qobject_cast<QMainWindow*>(platform_internal::frameWidget(frame_));
}

bool TestWindow::post(ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinPostMsg(client_, msg, mp1, mp2) != FALSE;
}

void TestWindow::sendKey(bool press, int qtKey, const QString& text, quint32 scan, bool autoRepeat,
                         Qt::KeyboardModifiers modifiers) {
    QWidget* target = clientWidget();
    if (target == nullptr) return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers, scan, 0, 0, text,
                    autoRepeat);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // It goes straight to the client widget, whatever has the focus.
    QApplication::sendEvent(target, &event);
}

void TestWindow::pressKey(int qtKey, const QString& text, quint32 scan, bool autoRepeat,
                          Qt::KeyboardModifiers modifiers) {
    sendKey(true, qtKey, text, scan, autoRepeat, modifiers);
}

void TestWindow::releaseKey(int qtKey, const QString& text, quint32 scan, bool autoRepeat,
                            Qt::KeyboardModifiers modifiers) {
    sendKey(false, qtKey, text, scan, autoRepeat, modifiers);
}

void TestWindow::sendMouse(int type, int x, int y, Qt::MouseButton button) {
    QWidget* target = clientWidget();
    if (target == nullptr) return;
    // Turns the lower-left origin into Qt's upper-left one: in a client 350 pels high, y 0 becomes
    // 349 and y 349 becomes 0.
    const QPointF local(x, target->height() - 1 - y);
    const QPointF global = target->mapToGlobal(local);
    // Qt's held buttons describe the state after the event: a press includes its own button, a
    // release no longer does. A move is sent as one with no button down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::MouseButtons()
                                      : Qt::MouseButtons(button);
    QMouseEvent event(static_cast<QEvent::Type>(type), local, global,
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void TestWindow::moveMouse(int x, int y) {
    sendMouse(QEvent::MouseMove, x, y, Qt::NoButton);
}
void TestWindow::pressButton(int x, int y, Qt::MouseButton button) {
    sendMouse(QEvent::MouseButtonPress, x, y, button);
}
void TestWindow::releaseButton(int x, int y, Qt::MouseButton button) {
    sendMouse(QEvent::MouseButtonRelease, x, y, button);
}
void TestWindow::doubleClick(int x, int y, Qt::MouseButton button) {
    sendMouse(QEvent::MouseButtonDblClick, x, y, button);
}
void TestWindow::click(int x, int y, Qt::MouseButton button) {
    pressButton(x, y, button);
    releaseButton(x, y, button);
}
void TestWindow::leaveMouse() {
    QWidget* target = clientWidget();
    if (target == nullptr) return;
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(target, &event);
}

// The inner loop drains Qt events and the queue; the outer one repeats that until waitMs has
// passed.
int TestWindow::pump(int waitMs) {
    int dispatchedNow = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        for (;;) {
            // Checked on every turn, because a dispatched message may have ended the services, and
            // the queue must not be read after that.
            if (!platform_internal::windowServicesUp()) return dispatchedNow;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // What the test sent is one batch: a release held back for a following press goes out.
            platform_internal::flushHeldKeyRelease();
            QMSG message;
            if (!WinPeekMsg(anchor_, &message, NULLHANDLE, 0, 0, PM_REMOVE)) break;
            // WM_QUIT is taken off the queue but neither dispatched, recorded nor counted.
            if (message.msg == WM_QUIT) {
                quitSeen_ = true;
                return dispatchedNow;
            }
            // Recorded before the dispatch, so messages stay in queue order even if a handler
            // pumps again.
            dispatched_.push_back(message);
            WinDispatchMsg(anchor_, &message);
            ++dispatchedNow;
        }
        // With waitMs 0 this is never positive, so one drain ends the call. With 200 and 30 ms
        // already spent, 170 ms are left.
        const qint64 remaining = waitMs - elapsed.elapsed();
        if (remaining <= 0) return dispatchedNow;
        // WaitForMoreEvents sleeps until something happens, so this timer bounds the sleep. An
        // earlier event also wakes it, and the time left is then worked out anew.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        wake.start(static_cast<int>(remaining));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

bool TestWindow::pumpUntil(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        // Pumps before the first test of done, and tests done before the deadline, so a condition
        // met by the last pump still counts. The 5 ms pumps in between let timers fire without
        // spinning.
        pump();
        if (done()) return true;
        if (elapsed.elapsed() >= deadlineMs || quitSeen_ || !platform_internal::windowServicesUp())
            return false;
        pump(5);
    }
}

int TestWindow::count(ULONG msg) const {
    int n = 0;
    for (const QMSG& m : dispatched_) n += m.msg == msg ? 1 : 0;
    return n;
}

QImage TestWindow::picture() const {
    const QImage* picture = platform_internal::clientPicture(client_);
    // A deep copy, so later drawing by the program does not change a picture the test holds.
    return picture != nullptr ? picture->copy() : QImage();
}

QImage TestWindow::grab() const {
    QWidget* target = clientWidget();
    return target != nullptr ? target->grab().toImage() : QImage();
}

// Looks only at the direct items of each top menu. The first item whose data equals id decides; an
// id that is not found gives false.
bool TestWindow::menuChecked(USHORT id) const {
    QMainWindow* frame = frameWidget();
    if (frame == nullptr) return false;
    for (QAction* top : frame->menuBar()->actions()) {
        if (top->menu() == nullptr) continue;
        for (QAction* item : top->menu()->actions()) {
            if (item->data().toInt() == id) return item->isCheckable() && item->isChecked();
        }
    }
    return false;
}

void TestWindow::answerBoxes(ULONG answer) {
    // The answer is captured by value because the function outlives this call; it stays in force
    // until it is replaced or close removes it.
    platform_test::setMessageBoxAnswerer([answer](const platform_test::ShownBox&) { return answer; });
}
