// SPDX-License-Identifier: MIT
// Ctrl+Q closes the window as the close button does, and the game never reads it as a key.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>
#include <QWidget>

#include "platform/win.h"
#include "tests/support/test_window.h"

namespace {

MRESULT plainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class QuitShortcut : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.open(app_, plainProc));
        window_.pump();
        QMainWindow* frame = window_.frameWidget();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        window_.clientWidget()->setFocus();
        window_.clearDispatched();
    }
    // The presses of character keys the client was given (releases and Ctrl or Shift alone aside).
    int pressesSeen() const {
        int presses = 0;
        for (const QMSG& m : window_.dispatched()) {
            if (m.msg == WM_CHAR && (SHORT1FROMMP(m.mp1) & KC_KEYUP) == 0 && SHORT1FROMMP(m.mp2) != 0)
                ++presses;
        }
        return presses;
    }

    AppWindow app_{plainProc};
    TestWindow window_;
};

TEST_F(QuitShortcut, CtrlQPostsCloseAndNoKeyPress) {
    QTest::keyClick(window_.clientWidget(), Qt::Key_Q, Qt::ControlModifier);
    window_.pump();
    EXPECT_EQ(window_.count(WM_CLOSE), 1);
    EXPECT_TRUE(window_.quitSeen());
    EXPECT_EQ(pressesSeen(), 0);
}

TEST_F(QuitShortcut, PlainAndShiftedQStayTheGamesKeys) {
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        window_.clearDispatched();
        QTest::keyClick(window_.clientWidget(), Qt::Key_Q, modifiers);
        window_.pump();
        EXPECT_EQ(window_.count(WM_CLOSE), 0) << modifiers;
        EXPECT_EQ(pressesSeen(), 1) << modifiers;
    }
    EXPECT_FALSE(window_.quitSeen());
}

}  // namespace
