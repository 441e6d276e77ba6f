// SPDX-License-Identifier: MIT
// fitFrameToClient on a real frame of the window services, under the offscreen platform with a
// screen of a known size (set by the test's environment, see CMakeLists.txt).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "graphics/draw_helpers.h"
#include "platform/win.h"

namespace {

// Runs fitFrameToClient on a frame that really exists and checks where the platform then puts it.
// The fixture creates a visible dialog-bordered frame whose client uses this pass-through
// procedure, and waits until the frame has a width. Each test first confirms the screen size its
// numbers rest on, asks for a client of 420 by 416, and pumps messages until the new geometry
// shows. The checks then compare screen rectangles, whose y grows upwards.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class FrameFit : public ::testing::Test {
protected:
    void SetUp() override {
        anchor = WinInitialize(0);
        ASSERT_NE(anchor, 0u);
        queue = WinCreateMsgQueue(anchor, 0);
        ASSERT_TRUE(WinRegisterClass(anchor, "FitTest", clientProc, 0, 0));
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_SHELLPOSITION | FCF_TASKLIST;
        // The frame's handle is returned, and the client's is written through the last argument;
        // the first test needs both.
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "FitTest", "Fit", 0, 0, 1, &client);
        ASSERT_NE(frame, 0u);
        settle([&] { return width(screenRect(frame)) > 0; });
    }
    void TearDown() override {
        // Handles go in the reverse order of their making. The zero checks matter because a failed
        // ASSERT in SetUp leaves the later handles at 0 and TearDown still runs.
        if (frame != 0) WinDestroyWindow(frame);
        if (queue != 0) WinDestroyMsgQueue(queue);
        if (anchor != 0) WinTerminate(anchor);
    }
    // Dispatches the platform's messages until the geometry is done(), or for 30 s on a loaded
    // machine; the test's own checks then tell what it is instead.
    void settle(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        QMSG message;
        for (;;) {
            while (WinPeekMsg(anchor, &message, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(anchor, &message);
            // The condition is tested once the message queue has been drained, and at least once
            // even when the time is up. Running out of time is no failure here.
            if (done() || std::chrono::steady_clock::now() >= deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static RECTL screenRect(HWND hwnd) {
        RECTL rect{};
        WinQueryWindowScreenRect(hwnd, &rect);
        return rect;
    }
    static int width(const RECTL& rect) { return rect.xRight - rect.xLeft; }

    HAB anchor = 0;
    HMQ queue = 0;
    HWND frame = 0;
    HWND client = 0;
};

// QT_QPA_PLATFORM=offscreen:configfile=screen-1023x767.json
TEST_F(FrameFit, CentresTheClientOnALargerScreen) {
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 1023);
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 767);
    EXPECT_TRUE(fitFrameToClient(frame, 420, 416));
    // Both screen sizes leave odd remainders, so halves are dropped: (1023 - 420) / 2 = 301 and
    // (767 - 416) / 2 = 175.
    settle([&] { return screenRect(client).xLeft == (1023 - 420) / 2 && width(screenRect(client)) == 420; });
    const RECTL inner = screenRect(client);
    EXPECT_EQ(inner.xLeft, (1023 - 420) / 2);
    EXPECT_EQ(inner.yBottom, (767 - 416) / 2);
    EXPECT_EQ(inner.xRight - inner.xLeft, 420);
    EXPECT_EQ(inner.yTop - inner.yBottom, 416);
    const RECTL outer = screenRect(frame);
    EXPECT_LE(outer.xLeft, inner.xLeft);
    EXPECT_LE(outer.yBottom, inner.yBottom);
    EXPECT_GT(outer.yTop, inner.yTop) << "the title bar lies above the client";
}

// QT_QPA_PLATFORM=offscreen:configfile=screen-300x200.json
TEST_F(FrameFit, FillsASmallerScreenFromItsCorner) {
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 300);
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 200);
    EXPECT_TRUE(fitFrameToClient(frame, 420, 416));
    // A client of 420 by 416 cannot fit into 300 by 200, so the frame itself is expected to cover
    // the screen exactly, starting at 0,0.
    settle([&] { return screenRect(frame).xLeft == 0 && width(screenRect(frame)) == 300; });
    const RECTL outer = screenRect(frame);
    EXPECT_EQ(outer.xLeft, 0);
    EXPECT_EQ(outer.yBottom, 0);
    EXPECT_EQ(outer.xRight, 300);
    EXPECT_EQ(outer.yTop, 200);
}

}  // namespace
