// SPDX-License-Identifier: MIT
// Runs a window object in a real offscreen Qt window for a test: the same start-up steps as
// AppWindow::run without its loop, real input events, a pump that dispatches the queue, and
// read-back of the window's pixels, menu check marks and message boxes.
//
//   TestWindow window;
//   ASSERT_TRUE(window.open(theWindow, &windowProc));   // WM_CREATE has run
//   window.pressKey(Qt::Key_Return);                     // a real Qt key event to the client
//   window.pump();                                       // dispatch until idle (WM_PAINT too)
//   window.pump(200);                                    // ... and go on for 200 ms of timers
//   window.pumpUntil([&] { return window.count(WM_TIMER) >= 2; });  // ... until two ticks came
//   QImage pels = window.picture();                      // the retained picture of the client
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "app/app_window.h"
#include "platform/win.h"
#include "test_observer.h"

class QMainWindow;
class QWidget;

class TestWindow {
public:
    // Sets QT_QPA_PLATFORM=offscreen unless the test set a platform itself.
    TestWindow();
    // Closes the window and the services if they are still open.
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Brings up the services and creates the titled frame (flags 0x00004D07, menu and icon 1) and
    // its client for window, with proc as the class's window procedure; fills the window's
    // anchorBlock, frameWindow and clientWindow. False when any step fails.
    bool open(AppWindow& window, PFNWP proc);
    // Destroys the window (WM_DESTROY), the queue and the services.
    void close();

    HAB anchor() const { return anchor_; }
    HWND frame() const { return frame_; }
    HWND client() const { return client_; }
    QWidget* clientWidget() const;
    QMainWindow* frameWidget() const;

    // Queues a message for the client.
    bool post(ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr);
    // Sends a Qt key press or release to the client widget, built by hand: text is what the key
    // types, scan the native scan code (0: none, as QTest gives).
    void pressKey(int qtKey, const QString& text = {}, quint32 scan = 0, bool autoRepeat = false,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void releaseKey(int qtKey, const QString& text = {}, quint32 scan = 0, bool autoRepeat = false,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Mouse events at client coordinates with the origin at the lower left.
    void moveMouse(int x, int y);
    void pressButton(int x, int y, Qt::MouseButton button = Qt::LeftButton);
    void releaseButton(int x, int y, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(int x, int y, Qt::MouseButton button = Qt::LeftButton);
    // A press and release at one place.
    void click(int x, int y, Qt::MouseButton button = Qt::LeftButton);
    // The pointer leaves the client widget.
    void leaveMouse();

    // Dispatches through WinDispatchMsg until nothing is left (Qt events, the queue, WM_PAINT),
    // then, for waitMs > 0, goes on until that time has passed, so timers fire. Stops at WM_QUIT.
    // Returns how many messages were dispatched.
    int pump(int waitMs = 0);
    // Pumps, timers firing, until done() holds or deadlineMs have passed; whether it holds. What
    // timers or the window system bring is waited for so, never for a fixed time: the deadline is
    // far beyond what a loaded two-core machine needs.
    static constexpr int kPatienceMs = 30000;
    bool pumpUntil(const std::function<bool()>& done, int deadlineMs = kPatienceMs);
    // Every message the pump dispatched, in order (hwnd, msg, mp1, mp2).
    const std::vector<QMSG>& dispatched() const { return dispatched_; }
    void clearDispatched() { dispatched_.clear(); }
    // How many dispatched messages had this number.
    int count(ULONG msg) const;
    // Whether the pump met WM_QUIT.
    bool quitSeen() const { return quitSeen_; }

    // The client's retained picture (what the program drew), and what a grab of the widget shows.
    QImage picture() const;
    QImage grab() const;

    // Whether the menu item with this id carries a check mark.
    bool menuChecked(USHORT id) const;

    // From now on every message box is recorded and closed at once with this answer.
    void answerBoxes(ULONG answer = MBID_OK);
    const std::vector<platform_test::ShownBox>& boxes() const { return platform_test::shownBoxes(); }

private:
    void sendKey(bool press, int qtKey, const QString& text, quint32 scan, bool autoRepeat,
                 Qt::KeyboardModifiers modifiers);
    void sendMouse(int type, int x, int y, Qt::MouseButton button);

    AppWindow* window_ = nullptr;
    HAB anchor_ = 0;
    HMQ queue_ = 0;
    HWND frame_ = 0;
    HWND client_ = 0;
    bool quitSeen_ = false;
    std::vector<QMSG> dispatched_;
};
