// SPDX-License-Identifier: MIT
// The window services on a real offscreen Qt window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "platform/win.h"
#include "test_observer.h"
#include "tests/support/test_window.h"
#include "win_state.h"
#include "window_internal.h"

namespace {

// What the client's window procedure saw, and what it should do.
struct Probe {
    // Holds each message in the order the procedure got it, also those sent directly and not read
    // from the queue. The time and the pointer position are filled with zeros, so only the window,
    // the number and the two parameters mean anything.
    std::vector<QMSG> seen;
    // Runs after the message is recorded. A result other than null ends the handling there; null
    // lets the default procedure go on.
    std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)> extra;
    bool createdBeforeReturn = false;
    HWND parentAtCreate = 0;
    HWND menuAtCreate = 0;
};
// The window procedure has no parameter for test data, so it reaches the current fixture's probe
// through this pointer. While it is null, as in the tests without the fixture, messages go
// straight to the default procedure.
Probe* probe = nullptr;

MRESULT probeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (probe != nullptr) {
        probe->seen.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}, 0});
        // The parent and the menu are looked up from within the creation message, because the
        // tests want proof that both exist by then and not only once the creating call has
        // returned.
        if (msg == WM_CREATE) {
            probe->createdBeforeReturn = true;
            probe->parentAtCreate = WinQueryWindow(hwnd, QW_PARENT);
            probe->menuAtCreate = WinWindowFromID(probe->parentAtCreate, FID_MENU);
        }
        if (probe->extra) {
            if (MRESULT r = probe->extra(hwnd, msg, mp1, mp2)) return r;
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Gives each test an open window that has been pumped once. Messages can be checked in two places:
// window_.dispatched() has what was read from the queue, while probe_.seen has whatever reached
// the window procedure, including WM_CREATE and WM_DESTROY, which are sent.
class WindowServices : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the window opens: WM_CREATE arrives during the opening, and without a
        // probe it would go unrecorded.
        probe = &probe_;
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the
        // window without checking it again.
        ASSERT_TRUE(window_.open(app_, probeProc));
        window_.pump();
    }
    void TearDown() override {
        // The window closes first, so that messages sent while it goes still find a live probe.
        // The pointer is cleared afterwards because probe_ dies with the fixture.
        window_.close();
        probe = nullptr;
    }
    std::vector<ULONG> numbers() const {
        std::vector<ULONG> result;
        for (const QMSG& m : window_.dispatched()) result.push_back(m.msg);
        return result;
    }
    std::vector<QMSG> chars() const {
        std::vector<QMSG> result;
        for (const QMSG& m : window_.dispatched()) {
            if (m.msg == WM_CHAR) result.push_back(m);
        }
        return result;
    }
    // Looks one level deep, through the items of each top menu, and compares the id stored as the
    // action's data. Each entry of the menu bar must have a submenu, since it is used without a
    // check. An unknown id gives null.
    QAction* menuItem(USHORT id) const {
        for (QAction* top : window_.frameWidget()->menuBar()->actions()) {
            for (QAction* item : top->menu()->actions()) {
                if (item->data().toInt() == id) return item;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the window goes first, while the probe and the
    // application data still exist.
    Probe probe_;
    AppWindow app_{probeProc};
    TestWindow window_;
};

TEST_F(WindowServices, CreationGivesTheFrameItsTitleMenuIconAndFixedSize) {
    EXPECT_TRUE(probe_.createdBeforeReturn);
    // No other message may come before WM_CREATE, not even one caused by building the frame around
    // the client.
    EXPECT_EQ(probe_.seen.front().msg, WM_CREATE);
    EXPECT_EQ(probe_.parentAtCreate, window_.frame());
    EXPECT_NE(probe_.menuAtCreate, 0u);
    EXPECT_EQ(WinWindowFromID(window_.frame(), FID_MENU), probe_.menuAtCreate);
    EXPECT_EQ(WinQueryWindow(window_.client(), QW_PARENT), window_.frame());

    QMainWindow* frame = window_.frameWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("TORVAN version 1.11"));
    // Qt can add the display name to window titles on some desktops, so only an empty name or the
    // plain program name is accepted.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty() ||
                QGuiApplication::applicationDisplayName() == QStringLiteral("torvan"));
    EXPECT_FALSE(frame->windowIcon().isNull());
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes are what keeps the user from resizing the window; the client
    // is held in the same way.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_EQ(window_.clientWidget()->minimumSize(), window_.clientWidget()->maximumSize());

    QStringList titles;
    for (QAction* top : frame->menuBar()->actions()) titles << top->text();
    // The three menus first, the additions' Options after them.
    EXPECT_EQ(titles, (QStringList{"&File", "&Sound", "&Help", "&Options"}));
    struct Item {
        USHORT id;
        const char* text;
    };
    // The texts are compared with their ampersands, so a lost or moved mnemonic key fails as well
    // as a wrong word.
    for (const Item& item : {Item{1, "&New"}, Item{5, "A&bout"}, Item{7, "O&n"}, Item{8, "O&ff"},
                             Item{32, "&Index"}, Item{31, "&General"}, Item{33, "&Help For Help"}}) {
        QAction* action = menuItem(item.id);
        ASSERT_NE(action, nullptr) << item.id;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text));
    }
    // At the start the mark is on item 7 (On) and not on item 8 (Off).
    EXPECT_TRUE(window_.menuChecked(7));
    EXPECT_FALSE(window_.menuChecked(8));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Liberation Serif")));
}

TEST_F(WindowServices, DefaultCloseEndsTheLoopAndDestroySendsDestroy) {
    // The path under test: the client's procedure leaves WM_CLOSE to the default procedure, which
    // posts WM_QUIT, and the next WinGetMsg returns FALSE for it.
    ASSERT_TRUE(window_.post(WM_CLOSE));
    QMSG message;
    ASSERT_TRUE(WinGetMsg(window_.anchor(), &message, NULLHANDLE, 0, 0));
    EXPECT_EQ(message.msg, WM_CLOSE);
    WinDispatchMsg(window_.anchor(), &message);
    // FALSE ends a message loop, yet the message is still filled in, so the caller can see that it
    // was WM_QUIT.
    EXPECT_FALSE(WinGetMsg(window_.anchor(), &message, NULLHANDLE, 0, 0));
    EXPECT_EQ(message.msg, WM_QUIT);

    // Forgets the messages from creation and closing, so that the count below covers the
    // destruction alone.
    probe_.seen.clear();
    EXPECT_TRUE(WinDestroyWindow(window_.frame()));
    // Nothing is pumped here: destroying the frame sends WM_DESTROY to the client within the call,
    // and exactly once.
    ASSERT_EQ(probe_.seen.size(), 1u);
    EXPECT_EQ(probe_.seen[0].msg, WM_DESTROY);
    // The client's handle has died with its frame, so posting to it is refused.
    EXPECT_FALSE(WinPostMsg(window_.client(), WM_USER, nullptr, nullptr));
}

TEST_F(WindowServices, TheWindowManagersCloseBecomesCloseForTheClient) {
    // Qt would hide a widget whose close event is accepted. The window must stay visible, as the
    // close is only a request that the client answers through WM_CLOSE; its default answer then
    // leads to the quit.
    window_.frameWidget()->close();
    window_.pump();
    EXPECT_TRUE(window_.frameWidget()->isVisible());
    EXPECT_EQ(window_.count(WM_CLOSE), 1);
    EXPECT_TRUE(window_.quitSeen());
}

TEST_F(WindowServices, PaintComesAfterTheQueuedMessagesWhenTheClientNeedsIt) {
    window_.clearDispatched();
    window_.pump();
    EXPECT_EQ(window_.count(WM_PAINT), 0) << "nothing is owed once painted";

    window_.post(WM_USER + 1);
    // The invalidation falls between two posted messages, but WM_PAINT must come after both: it is
    // a debt that is paid once the queue has nothing else, not an entry with a place in the queue.
    WinInvalidateRect(window_.client(), nullptr, FALSE);
    window_.post(WM_USER + 2);
    window_.pump();
    EXPECT_EQ(numbers(), (std::vector<ULONG>{WM_USER + 1, WM_USER + 2, WM_PAINT}));

    // An expose: Qt repaints what the program did not draw.
    window_.clearDispatched();
    // Qt asks for a repaint on its own account here, and the program has to hear of it once.
    window_.clientWidget()->update();
    window_.pump();
    EXPECT_EQ(window_.count(WM_PAINT), 1);

    // Drawing the program does itself is shown without a WM_PAINT.
    window_.clearDispatched();
    // The program has already changed the picture, so a WM_PAINT would only ask it to draw the
    // same thing again.
    platform_internal::clientPictureChanged(window_.client(), 0, 0, 10, 10);
    window_.pump();
    EXPECT_EQ(window_.count(WM_PAINT), 0);
}

TEST_F(WindowServices, FirstShowOwesAPaint) {
    EXPECT_GE(window_.count(WM_PAINT), 1);
    // WM_CREATE is missing from this list because it is sent during creation and never read from
    // the queue, so the paint is the first message dispatched.
    EXPECT_EQ(numbers().front(), WM_PAINT);
}

TEST_F(WindowServices, TheRetainedPictureIsWhatTheWindowShows) {
    QImage* picture = platform_internal::clientPicture(window_.client());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->format(), QImage::Format_RGB32);
    EXPECT_EQ(picture->size(), window_.clientWidget()->size());
    // Only a client has a picture; asking with the frame's handle gives null.
    EXPECT_EQ(platform_internal::clientPicture(window_.frame()), nullptr);

    // A red pel at PM (3, 0): the bottom row.
    picture->setPixel(3, picture->height() - 1, qRgb(255, 0, 0));
    // The rectangle counts from the bottom row and leaves out its right and top edges: 3, 0, 4, 1
    // covers the single pel at x 3, y 0. In the image, whose rows count from the top, that is row
    // height - 1.
    platform_internal::clientPictureChanged(window_.client(), 3, 0, 4, 1);
    window_.pump();
    const QImage shown = window_.grab().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(3, shown.height() - 1), qRgb(255, 0, 0));
    // The neighbour must still match the picture, so the red pel has neither spread nor shifted.
    EXPECT_EQ(shown.pixel(4, shown.height() - 1), picture->pixel(4, picture->height() - 1));
}

TEST_F(WindowServices, FrameIsSizedAroundAnExactClientArea) {
    const LONG screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    EXPECT_EQ(screenWidth, QGuiApplication::primaryScreen()->geometry().width());
    EXPECT_EQ(screenHeight, QGuiApplication::primaryScreen()->geometry().height());
    // A client area of 420 by 416 centred on the screen. On a screen of 800 by 600 it would be
    // left 190, bottom 92, right 610 and top 508.
    const RECTL wanted{(screenWidth - 420) / 2, (screenHeight - 416) / 2, (screenWidth - 420) / 2 + 420,
                       (screenHeight - 416) / 2 + 416};
    RECTL frame = wanted;
    // FALSE turns a client rectangle into the frame around it, and TRUE does the reverse. Going
    // there and back must give the rectangle it started from, or the client would drift from its
    // place.
    ASSERT_TRUE(WinCalcFrameRect(window_.frame(), &frame, FALSE));
    EXPECT_GT(frame.yTop, wanted.yTop) << "the menu bar lies above the client";
    RECTL back = frame;
    ASSERT_TRUE(WinCalcFrameRect(window_.frame(), &back, TRUE));
    EXPECT_EQ(back.xLeft, wanted.xLeft);
    EXPECT_EQ(back.yTop, wanted.yTop);
    // The position is given by the lower left corner and the size by the differences of the edges,
    // in coordinates that grow upwards.
    ASSERT_TRUE(WinSetWindowPos(window_.frame(), 0, frame.xLeft, frame.yBottom, frame.xRight - frame.xLeft,
                                frame.yTop - frame.yBottom, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE));
    // The resize and the paint that follows may take several turns of the loop, so both are waited
    // for. The checks below report which one is missing if the wait runs out.
    window_.pumpUntil(
        [&] { return window_.clientWidget()->size() == QSize(420, 416) && window_.count(WM_PAINT) >= 1; });
    EXPECT_EQ(window_.clientWidget()->size(), QSize(420, 416));
    EXPECT_EQ(window_.picture().size(), QSize(420, 416));
    RECTL client;
    // On the screen the client must lie exactly where it was asked for, so the frame's borders and
    // menu bar were allowed for correctly.
    ASSERT_TRUE(WinQueryWindowScreenRect(window_.client(), &client));
    EXPECT_EQ(client.xLeft, wanted.xLeft);
    EXPECT_EQ(client.yBottom, wanted.yBottom);
    EXPECT_EQ(client.xRight, wanted.xRight);
    EXPECT_EQ(client.yTop, wanted.yTop);
    RECTL size;
    // This rectangle is in the window's own coordinates, which start at 0, so its right and top
    // edges are the width and the height.
    ASSERT_TRUE(WinQueryWindowRect(window_.client(), &size));
    EXPECT_EQ(size.xRight, 420);
    EXPECT_EQ(size.yTop, 416);
    EXPECT_GE(window_.count(WM_PAINT), 1) << "a resized client is repainted";
}

TEST_F(WindowServices, TimerTicksEvery40msWhileRunning) {
    window_.clearDispatched();
    ASSERT_EQ(WinStartTimer(window_.anchor(), window_.client(), 1, 40), 1u);
    // A loaded machine can only make ticks late, never early: five ticks take five periods (less
    // Qt's 5 % slack for coarse timers).
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(window_.pumpUntil([&] { return window_.count(WM_TIMER) >= 5; }))
        << "the timer never ticked 5 times";
    // 5 % off a period of 40 ms leaves 38 ms, so five ticks take at least 190 ms. There is no
    // upper bound, as a busy machine may be late.
    EXPECT_GE(elapsed.elapsed(), 5 * 38);
    // The first parameter of WM_TIMER carries the id the timer was started with.
    EXPECT_EQ(SHORT1FROMMP(window_.dispatched().back().mp1), 1);
    ASSERT_TRUE(WinStopTimer(window_.anchor(), window_.client(), 1));
    window_.clearDispatched();
    // Three periods would have passed in this time, enough for a timer still running to show
    // itself.
    window_.pump(120);
    EXPECT_EQ(window_.count(WM_TIMER), 0);
    // Stopping a timer that no longer runs is reported as FALSE.
    EXPECT_FALSE(WinStopTimer(window_.anchor(), window_.client(), 1));
}

TEST_F(WindowServices, ATimerNeverHasTwoUnreadTicksAndStoppingDropsIt) {
    // The timer fires about every 10 ms while nothing reads the queue, so ticks would pile up if
    // each firing added a message.
    WinStartTimer(window_.anchor(), window_.client(), 1, 10);
    // 15 periods, and on a loaded machine until a tick is there at all.
    QMSG message;
    QElapsedTimer elapsed;
    elapsed.start();
    // The first condition lasts for the 150 ms. After that the loop goes on only while no tick is
    // queued, up to the patience limit. PM_NOREMOVE leaves the tick in place, so that looking for
    // it does not spoil the count.
    while (elapsed.elapsed() < 150 ||
           (elapsed.elapsed() < TestWindow::kPatienceMs &&
            !WinPeekMsg(window_.anchor(), &message, NULLHANDLE, WM_TIMER, WM_TIMER, PM_NOREMOVE)))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Takes out whatever ticks are waiting. Around 15 firings must have left a single one.
    int unread = 0;
    while (WinPeekMsg(window_.anchor(), &message, NULLHANDLE, WM_TIMER, WM_TIMER, PM_REMOVE)) ++unread;
    EXPECT_EQ(unread, 1);

    // The count above emptied the queue of ticks, so another one has to arrive before stopping can
    // be shown to remove it.
    elapsed.restart();
    while (elapsed.elapsed() < TestWindow::kPatienceMs &&
           !WinPeekMsg(window_.anchor(), &message, NULLHANDLE, WM_TIMER, WM_TIMER, PM_NOREMOVE))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The loop also ends when time runs out; this makes sure that there really is a tick to drop.
    ASSERT_TRUE(WinPeekMsg(window_.anchor(), &message, NULLHANDLE, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    WinStopTimer(window_.anchor(), window_.client(), 1);
    // A tick left behind would reach the client after it had stopped the timer.
    EXPECT_FALSE(WinPeekMsg(window_.anchor(), &message, NULLHANDLE, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(WindowServices, StartingARunningTimerRestartsIt) {
    // A period of 100 seconds cannot produce a tick within the test, so ticks seen later prove
    // that the second start replaced the first one's period.
    WinStartTimer(window_.anchor(), window_.client(), 1, 100000);
    WinStartTimer(window_.anchor(), window_.client(), 1, 20);
    window_.clearDispatched();
    EXPECT_TRUE(window_.pumpUntil([&] { return window_.count(WM_TIMER) >= 2; }))
        << "the 20 ms timer did not tick";
}

// One key as Qt reports it and what the program should get for it. A 0 in virtualKey or character
// means that the message has no such part and its flag must be clear.
struct KeyCase {
    const char* name;
    int qtKey;
    const char* text;
    Qt::KeyboardModifiers modifiers;
    USHORT virtualKey;
    USHORT character;
};

class KeyTranslation : public WindowServices, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTranslation, PressAndReleaseCarryTheKeysParts) {
    const KeyCase& c = GetParam();
    // Each key is tried without a native scan code, where a synthetic one must stand in, and with
    // a real one, which must come through unchanged.
    for (quint32 native : {0u, 58u}) {
        window_.clearDispatched();
        window_.pressKey(c.qtKey, QString::fromUtf8(c.text), native, false, c.modifiers);
        window_.pump();
        window_.releaseKey(c.qtKey, QString::fromUtf8(c.text), native, false, c.modifiers);
        window_.pump();
        const std::vector<QMSG> keys = chars();
        ASSERT_EQ(keys.size(), 2u) << c.name;
        const BYTE scan =
            native != 0 ? static_cast<BYTE>(native) : platform_internal::syntheticScanCode(c.qtKey);
        // Message 0 is the press and message 1 the release. Both carry the same scan code,
        // character and virtual key, and only KC_KEYUP tells them apart.
        for (int i = 0; i < 2; ++i) {
            const USHORT flags = SHORT1FROMMP(keys[i].mp1);
            EXPECT_EQ(CHAR3FROMMP(keys[i].mp1), 1) << c.name;
            EXPECT_EQ(CHAR4FROMMP(keys[i].mp1), scan) << c.name;
            EXPECT_EQ(SHORT1FROMMP(keys[i].mp2), c.character) << c.name;
            EXPECT_EQ(SHORT2FROMMP(keys[i].mp2), c.virtualKey) << c.name;
            // A part's flag is set exactly when the part is there. Left has a virtual key but no
            // character, q has a character but no virtual key, and Enter has both.
            EXPECT_EQ((flags & KC_CHAR) != 0, c.character != 0) << c.name;
            EXPECT_EQ((flags & KC_VIRTUALKEY) != 0, c.virtualKey != 0) << c.name;
            EXPECT_TRUE(flags & KC_SCANCODE) << c.name;
            EXPECT_EQ((flags & KC_KEYUP) != 0, i == 1) << c.name;
            EXPECT_EQ((flags & KC_SHIFT) != 0, (c.modifiers & Qt::ShiftModifier) != 0) << c.name;
        }
        // On the second round this also shows that the release in the first one cleared the key;
        // otherwise the new press would look like a repeat.
        EXPECT_FALSE(SHORT1FROMMP(keys[0].mp1) & KC_PREVDOWN) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslation,
    ::testing::Values(KeyCase{"Enter", Qt::Key_Return, "\r", Qt::NoModifier, VK_NEWLINE, '\r'},
                      KeyCase{"KeypadEnter", Qt::Key_Enter, "\r", Qt::KeypadModifier, VK_ENTER, '\r'},
                      KeyCase{"Space", Qt::Key_Space, " ", Qt::NoModifier, VK_SPACE, ' '},
                      KeyCase{"LowerQ", Qt::Key_Q, "q", Qt::NoModifier, 0, 'q'},
                      KeyCase{"UpperQ", Qt::Key_Q, "Q", Qt::ShiftModifier, 0, 'Q'},
                      KeyCase{"Comma", Qt::Key_Comma, ",", Qt::NoModifier, 0, ','},
                      KeyCase{"Left", Qt::Key_Left, "", Qt::NoModifier, VK_LEFT, 0},
                      KeyCase{"Home", Qt::Key_Home, "", Qt::NoModifier, VK_HOME, 0},
                      KeyCase{"Escape", Qt::Key_Escape, "\x1b", Qt::NoModifier, VK_ESC, 0x1B}),
    [](const ::testing::TestParamInfo<KeyCase>& test) { return std::string(test.param.name); });

TEST_F(WindowServices, KeyStateFollowsQtEventsNotTheReadMessages) {
    for (quint32 native : {0u, 40u}) {
        // The state is asked for by scan code, so the synthetic code must be the same one that the
        // messages carry.
        const LONG scan = native != 0 ? native : platform_internal::syntheticScanCode(Qt::Key_Left);
        window_.pressKey(Qt::Key_Left, {}, native);
        // Bit 0x8000 says that the key is down. Nothing has been pumped, so the answer comes from
        // the Qt event and not from the message, which is still waiting.
        EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, scan) & 0x8000, 0x8000);
        window_.releaseKey(Qt::Key_Left, {}, native);
        EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, scan) & 0x8000, 0) << "the press is still unread";
        // This empties only the list of dispatched messages. The press and the release are still
        // queued, and the pump delivers both.
        window_.clearDispatched();
        window_.pump();
        ASSERT_EQ(chars().size(), 2u);
        EXPECT_EQ(CHAR4FROMMP(chars()[0].mp1), scan);
    }
}

TEST_F(WindowServices, AutoRepeatArrivesAsPressesWithPreviouslyDown) {
    // Flagged pairs as Qt gives them, then a pair that lost its flag.
    window_.pressKey(Qt::Key_Right, {}, 114);
    window_.pump();
    // Each round is a release followed at once by a press. In the third the auto-repeat flag is
    // missing, and the pair must be recognised as a repeat all the same.
    for (bool flagged : {true, true, false, true}) {
        window_.releaseKey(Qt::Key_Right, {}, 114, flagged);
        window_.pressKey(Qt::Key_Right, {}, 114, flagged);
        // The key never really came up, so a program that polls it must not see a gap between the
        // release and the press.
        EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, 114) & 0x8000, 0x8000);
        // Reading each press before the next one arrives keeps them from merging, so every repeat
        // can be checked by itself.
        window_.pump();
    }
    window_.releaseKey(Qt::Key_Right, {}, 114);
    window_.pump();
    const std::vector<QMSG> keys = chars();
    // The first press, four repeats and the final release: 1 + 4 + 1. The releases inside the
    // pairs must not appear.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_FALSE(SHORT1FROMMP(keys[0].mp1) & KC_PREVDOWN);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(SHORT1FROMMP(keys[i].mp1) & KC_PREVDOWN) << i;
        EXPECT_FALSE(SHORT1FROMMP(keys[i].mp1) & KC_KEYUP) << i;
        EXPECT_EQ(CHAR3FROMMP(keys[i].mp1), 1) << i;
    }
    EXPECT_TRUE(SHORT1FROMMP(keys[5].mp1) & KC_KEYUP);
    EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, 114), 0);
}

TEST_F(WindowServices, UnreadPressesOfAKeyMergeIntoOneWithACount) {
    // Three presses of Up with nothing read in between: the first, one from a flagged pair and one
    // from a pair without the flag. They become one message with a repeat count of 3, and the
    // press of Down stays a message of its own.
    window_.pressKey(Qt::Key_Up, {}, 111);
    window_.releaseKey(Qt::Key_Up, {}, 111, true);
    window_.pressKey(Qt::Key_Up, {}, 111, true);
    window_.releaseKey(Qt::Key_Up, {}, 111);
    window_.pressKey(Qt::Key_Up, {}, 111);
    window_.pressKey(Qt::Key_Down, {}, 116);
    window_.pump();
    const std::vector<QMSG> keys = chars();
    ASSERT_EQ(keys.size(), 2u) << "a release followed at once by a press is a repeat";
    EXPECT_EQ(CHAR3FROMMP(keys[0].mp1), 3);
    EXPECT_EQ(CHAR4FROMMP(keys[0].mp1), 111);
    EXPECT_EQ(CHAR4FROMMP(keys[1].mp1), 116);
    EXPECT_EQ(CHAR3FROMMP(keys[1].mp1), 1);

    // A release between two presses keeps them apart.
    window_.releaseKey(Qt::Key_Up, {}, 111);
    // An event of another key comes before the next press of Up, so the release of Up counts as
    // real. The queue then holds two releases and one press, which makes the three messages
    // expected below.
    window_.releaseKey(Qt::Key_Down, {}, 116);
    window_.pressKey(Qt::Key_Up, {}, 111);
    window_.clearDispatched();
    window_.pump();
    EXPECT_EQ(chars().size(), 3u);
}

// What lies in the queue between a press of Left and its auto-repeat press.
struct BetweenCase {
    const char* name;
    // Called after the first press of Left and before its repeat, with nothing pumped, so what it
    // queues lies between the two.
    std::function<void(TestWindow&)> between;
};

class RepeatMerging : public WindowServices, public ::testing::WithParamInterface<BetweenCase> {};

TEST_P(RepeatMerging, PressesMergeOnlyWithNoOtherInputBetween) {
    // Right is pressed and read beforehand, so that the case with another key's release has a key
    // to let go.
    window_.pressKey(Qt::Key_Right, {}, 114);
    window_.pump();
    window_.clearDispatched();
    window_.pressKey(Qt::Key_Left, {}, 113);
    GetParam().between(window_);
    window_.pressKey(Qt::Key_Left, {}, 113, true);
    window_.pump();
    std::vector<QMSG> lefts;
    for (const QMSG& m : chars()) {
        if (CHAR4FROMMP(m.mp1) == 113) lefts.push_back(m);
    }
    // Had the two presses merged, there would be one message with a count of 2, and the order of
    // the input between them would be lost.
    ASSERT_EQ(lefts.size(), 2u) << "the input between keeps the presses apart";
    EXPECT_EQ(CHAR3FROMMP(lefts[0].mp1), 1);
    EXPECT_FALSE(SHORT1FROMMP(lefts[0].mp1) & KC_PREVDOWN);
    EXPECT_EQ(CHAR3FROMMP(lefts[1].mp1), 1);
    // The second press is still marked as a repeat: staying apart from the first does not make it
    // a new press.
    EXPECT_TRUE(SHORT1FROMMP(lefts[1].mp1) & KC_PREVDOWN);
    const auto& seen = window_.dispatched();
    const auto first = std::find_if(seen.begin(), seen.end(), [](const QMSG& m) {
        return m.msg == WM_CHAR && CHAR4FROMMP(m.mp1) == 113;
    });
    ASSERT_NE(first, seen.end());
    // The search starts one past the first press of Left and so finds the second. What lies
    // strictly between the two must include a key or mouse message.
    const auto last = std::find_if(
        first + 1, seen.end(), [](const QMSG& m) { return m.msg == WM_CHAR && CHAR4FROMMP(m.mp1) == 113; });
    ASSERT_NE(last, seen.end());
    EXPECT_TRUE(std::any_of(first + 1, last, [](const QMSG& m) {
        return m.msg == WM_CHAR || (m.msg >= WM_MOUSEMOVE && m.msg <= WM_BUTTON3DBLCLK);
    })) << "the order of the input is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RepeatMerging,
    ::testing::Values(BetweenCase{"AnotherKeysPress",
                                  [](TestWindow& w) { w.pressKey(Qt::Key_Space, " ", 65); }},
                      BetweenCase{"AnotherKeysRelease",
                                  [](TestWindow& w) {
                                      w.releaseKey(Qt::Key_Right, {}, 114);
                                      // A release can be held back to see whether a press follows
                                      // it. Flushing puts it in the queue now, ahead of the repeat
                                      // of Left.
                                      platform_internal::flushHeldKeyRelease();
                                  }},
                      BetweenCase{"AClick", [](TestWindow& w) { w.click(3, 3); }}),
    [](const ::testing::TestParamInfo<BetweenCase>& test) { return std::string(test.param.name); });

TEST_F(WindowServices, PressesOfAKeyStillMergeAcrossMessagesThatAreNotInput) {
    window_.clearDispatched();
    window_.pressKey(Qt::Key_Left, {}, 113);
    window_.post(WM_USER);
    window_.pressKey(Qt::Key_Left, {}, 113, true);
    window_.pump();
    ASSERT_EQ(chars().size(), 1u);
    // The posted message is no user input, so it does not part the presses, and the count reaches
    // 2.
    EXPECT_EQ(CHAR3FROMMP(chars()[0].mp1), 2);
}

TEST_F(WindowServices, KeysReleasedWhileTheWindowHadNoFocusDoNotStayDown) {
    window_.frameWidget()->activateWindow();
    window_.pump();
    // Without the focus at the start, the loss that the test is about could not happen.
    ASSERT_TRUE(window_.clientWidget()->hasFocus());
    window_.pressKey(Qt::Key_Left, {}, 113);
    window_.pressKey(Qt::Key_A, "a", 38);
    ASSERT_EQ(WinGetPhysKeyState(HWND_DESKTOP, 113) & 0x8000, 0x8000);

    // Another window takes the focus; the releases go there.
    QWidget other;
    other.resize(50, 50);
    other.show();
    other.activateWindow();
    window_.pump();
    ASSERT_FALSE(window_.clientWidget()->hasFocus());
    // No release event reached the client, so losing the focus must itself mark the held keys as
    // up. Otherwise a program polling them would see them down for good.
    EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, 113) & 0x8000, 0);
    EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, 38) & 0x8000, 0);

    // Back in focus a key that goes down again reads down, and its press is a fresh one.
    window_.frameWidget()->activateWindow();
    window_.pump();
    ASSERT_TRUE(window_.clientWidget()->hasFocus());
    window_.clearDispatched();
    window_.pressKey(Qt::Key_Left, {}, 113);
    EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, 113) & 0x8000, 0x8000);
    window_.pump();
    ASSERT_EQ(chars().size(), 1u);
    // A key still remembered as down would make this press carry KC_PREVDOWN.
    EXPECT_FALSE(SHORT1FROMMP(chars()[0].mp1) & KC_PREVDOWN);
}

TEST_F(WindowServices, TheClientIsToldOfAFocusLossOnlyWhenTheProgramLosesIt) {
    window_.frameWidget()->activateWindow();
    window_.pump();
    ASSERT_TRUE(window_.clientWidget()->hasFocus());
    window_.clearDispatched();

    // A window of the program's own takes the focus: nothing is posted.
    QWidget own;
    own.show();
    own.activateWindow();
    window_.pump();
    ASSERT_FALSE(window_.clientWidget()->hasFocus());
    EXPECT_EQ(window_.count(WM_SETFOCUS), 0);

    // Another program's window takes it: Qt reports the application inactive (said here, as the
    // offscreen platform runs no other program), and the client gets one WM_SETFOCUS, mp2 FALSE.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    window_.pump();
    ASSERT_EQ(window_.count(WM_SETFOCUS), 1);
    const auto focus = std::find_if(window_.dispatched().begin(), window_.dispatched().end(),
                                    [](const QMSG& m) { return m.msg == WM_SETFOCUS; });
    // The message is addressed to the client, although the focus was on the program's other window
    // at that moment.
    EXPECT_EQ(focus->hwnd, window_.client());
    // FALSE in the second parameter means that the focus is lost, not gained.
    EXPECT_EQ(SHORT1FROMMP(focus->mp2), FALSE);
    // Coming back is no loss.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    window_.pump();
    EXPECT_EQ(window_.count(WM_SETFOCUS), 1);
}

// The two times are the event timestamps. With repeat set, the pair must be taken for an
// auto-repeat; otherwise the release must reach the program.
struct PairCase {
    const char* name;
    ulong releasedAt, pressedAt;
    bool repeat;
};

class ReleaseThenPress : public WindowServices, public ::testing::WithParamInterface<PairCase> {};

// Both events are handled at once, as after the program kept the loop busy.
TEST_P(ReleaseThenPress, ARealReleaseArrivesEvenWhenThePressFollowsAtOnce) {
    const PairCase& c = GetParam();
    window_.pressKey(Qt::Key_Space, " ", 65);
    window_.pump();
    window_.clearDispatched();
    // Neither event has Qt's auto-repeat flag, so apart from their direct succession only the
    // timestamps can tell a repeat from a second tap.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, 65, 0, 0, " ");
    release.setTimestamp(c.releasedAt);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 65, 0, 0, " ");
    press.setTimestamp(c.pressedAt);
    // sendEvent delivers at once, so no event loop turns between the release and the press, and a
    // timer could not have ended the wait for the press.
    QApplication::sendEvent(window_.clientWidget(), &release);
    QApplication::sendEvent(window_.clientWidget(), &press);
    // The press came last, so the key reads down in every case, whichever way the pair is taken.
    EXPECT_EQ(WinGetPhysKeyState(HWND_DESKTOP, 65) & 0x8000, 0x8000);
    window_.pump();
    const std::vector<QMSG> keys = chars();
    // For a repeat the release vanishes and one press marked KC_PREVDOWN is left. For a real tap
    // the release comes first, followed by a press without that mark.
    if (c.repeat) {
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_TRUE(SHORT1FROMMP(keys[0].mp1) & KC_PREVDOWN);
    } else {
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_TRUE(SHORT1FROMMP(keys[0].mp1) & KC_KEYUP);
        EXPECT_FALSE(SHORT1FROMMP(keys[1].mp1) & KC_KEYUP);
        EXPECT_FALSE(SHORT1FROMMP(keys[1].mp1) & KC_PREVDOWN);
    }
}

// Gaps of 0 and 10 count as a repeat, gaps of 16 and 100 as a release and a new press. Events
// without times have a gap of 0 and so fall among the repeats.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReleaseThenPress,
    ::testing::Values(PairCase{"NoTimes", 0, 0, true}, PairCase{"SameTime", 5000, 5000, true},
                      PairCase{"WithinTheHold", 5000, 5010, true}, PairCase{"ATapLater", 5000, 5100, false},
                      PairCase{"JustPastTheHold", 5000, 5016, false}),
    [](const ::testing::TestParamInfo<PairCase>& test) { return std::string(test.param.name); });

struct MouseCase {
    Qt::MouseButton button;
    ULONG down, up, doubled;
};

TEST_F(WindowServices, MouseMessagesCarryClientCoordinatesFromTheLowerLeft) {
    // Without tracking, Qt reports moves only while a button is held.
    EXPECT_TRUE(window_.clientWidget()->hasMouseTracking());
    const int height = window_.clientWidget()->height();
    window_.clearDispatched();
    window_.moveMouse(10, 20);
    window_.pump();
    ASSERT_EQ(window_.count(WM_MOUSEMOVE), 1);
    // The low half of the first parameter is x and the high half is y, counted from the bottom
    // row.
    EXPECT_EQ(SHORT1FROMMP(window_.dispatched().back().mp1), 10);
    EXPECT_EQ(SHORT2FROMMP(window_.dispatched().back().mp1), 20);

    for (const MouseCase& c : {MouseCase{Qt::LeftButton, WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1DBLCLK},
                               MouseCase{Qt::RightButton, WM_BUTTON2DOWN, WM_BUTTON2UP, WM_BUTTON2DBLCLK},
                               MouseCase{Qt::MiddleButton, WM_BUTTON3DOWN, WM_BUTTON3UP, WM_BUTTON3DBLCLK}}) {
        window_.clearDispatched();
        // This click with the left button gives the first two messages in each round. The press,
        // the release and the double click with the button under test add three more, which makes
        // five.
        window_.click(5, height - 1);
        window_.pressButton(7, 0, c.button);
        window_.releaseButton(7, 0, c.button);
        window_.doubleClick(7, 0, c.button);
        window_.pump();
        std::vector<QMSG> clicks;
        for (const QMSG& m : window_.dispatched()) {
            // Relies on the messages of the three buttons being numbered in one run, from the
            // first button's press to the third's double click.
            if (m.msg >= WM_BUTTON1DOWN && m.msg <= WM_BUTTON3DBLCLK) clicks.push_back(m);
        }
        ASSERT_EQ(clicks.size(), 5u);
        EXPECT_EQ(clicks[0].msg, WM_BUTTON1DOWN);
        // Row height - 1 from below is the top row; the clicks at y 0 further down cover the
        // bottom row.
        EXPECT_EQ(SHORT2FROMMP(clicks[0].mp1), height - 1) << "the top row";
        EXPECT_EQ(clicks[2].msg, c.down);
        EXPECT_EQ(clicks[3].msg, c.up);
        EXPECT_EQ(clicks[4].msg, c.doubled);
        EXPECT_EQ(SHORT1FROMMP(clicks[4].mp1), 7);
        EXPECT_EQ(SHORT2FROMMP(clicks[4].mp1), 0);
    }
}

// Whether the pointer is over the client and where: moves, an entry and clicks say it is, a leave
// that it is not; a position stays the client's pels, also when a drag takes it outside.
TEST_F(WindowServices, ThePointerIsOverTheClientFromAMoveUntilItLeaves) {
    POINTL at{-1, -1};
    EXPECT_FALSE(WinQueryClientPointer(window_.client(), &at)) << "never seen yet";
    // Nothing is pumped before the queries: the position follows the Qt events, not the messages
    // the client has read.
    window_.moveMouse(10, 20);
    ASSERT_TRUE(WinQueryClientPointer(window_.client(), &at));
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 20);
    window_.pressButton(30, 40);
    ASSERT_TRUE(WinQueryClientPointer(window_.client(), &at));
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 40);
    // The button is still held, so Qt keeps sending moves from outside the client, and x may
    // become negative.
    window_.moveMouse(-5, 40);
    ASSERT_TRUE(WinQueryClientPointer(window_.client(), &at)) << "dragged out, still the client's";
    EXPECT_EQ(at.x, -5);
    window_.releaseButton(-5, 40);
    window_.leaveMouse();
    EXPECT_FALSE(WinQueryClientPointer(window_.client(), &at));
    EXPECT_EQ(at.x, -5) << "left as it was";
    QWidget* widget = window_.clientWidget();
    // Qt counts rows from the top, so height - 1 - 60 is the row that the program knows as y 60.
    const QPointF local(50, widget->height() - 1 - 60);
    QEnterEvent enter(local, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &enter);
    ASSERT_TRUE(WinQueryClientPointer(window_.client(), &at));
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, 60);
    // The pointer is over the client at this point, so it is the frame's handle alone that makes
    // the query fail.
    EXPECT_FALSE(WinQueryClientPointer(window_.frame(), &at)) << "no client";
    window_.pump();
}

struct PositionCase {
    const char* name;
    double fromLeft, fromRight, fromTop, fromBottom;  // the Qt position: one of each pair is used
    bool right, bottom;
    // For example, y of -1 stands for h - 1, the top row. In the middle case, a Qt y of 20.5 lies
    // in row 20 from the top, which is h - 1 - 20 from the bottom, written as -21.
    int x, y;  // expected, with w and h for the client's width and height added when negative
};

// Positions between pels (a scaled screen, a tablet) belong to the pel they lie in.
TEST_F(WindowServices, FractionalMousePositionsLieInTheirPel) {
    const int w = window_.clientWidget()->width();
    const int h = window_.clientWidget()->height();
    // The fractions tell cutting off from rounding: 0.6 rounded would give pel 1 instead of 0, and
    // w - 0.5 rounded would give w, which is outside the client.
    const PositionCase cases[] = {
        {"top left", 0.0, 0, 0.0, 0, false, false, 0, -1},
        {"top left, inside the pel", 0.6, 0, 0.6, 0, false, false, 0, -1},
        {"bottom right, inside the pel", 0, 0.4, 0, 0.4, true, true, -1, 0},
        {"bottom right, half a pel in", 0, 0.5, 0, 0.5, true, true, -1, 0},
        {"middle", 10.5, 0, 20.5, 0, false, false, 10, -21},
    };
    for (const PositionCase& c : cases) {
        const QPointF local(c.right ? w - c.fromRight : c.fromLeft, c.bottom ? h - c.fromBottom : c.fromTop);
        const int x = c.x < 0 ? w + c.x : c.x;
        const int y = c.y < 0 ? h + c.y : c.y;
        window_.clearDispatched();
        QMouseEvent move(QEvent::MouseMove, local, window_.clientWidget()->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window_.clientWidget(), &move);
        QMouseEvent press(QEvent::MouseButtonPress, local, window_.clientWidget()->mapToGlobal(local),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.clientWidget(), &press);
        window_.pump();
        ASSERT_EQ(window_.count(WM_MOUSEMOVE), 1) << c.name;
        ASSERT_EQ(window_.count(WM_BUTTON1DOWN), 1) << c.name;
        // The move and the press are made from the same point, so both must name the same pel.
        for (const QMSG& m : window_.dispatched()) {
            if (m.msg != WM_MOUSEMOVE && m.msg != WM_BUTTON1DOWN) continue;
            EXPECT_EQ(SHORT1FROMMP(m.mp1), x) << c.name;
            EXPECT_EQ(SHORT2FROMMP(m.mp1), y) << c.name;
        }
        // Lets go of the button so that the next position starts without one held.
        window_.releaseButton(0, 0);
        window_.pump();
    }
}

TEST_F(WindowServices, ChoosingAMenuItemPostsItsCommandAndKeepsTheMarks) {
    window_.clearDispatched();
    // trigger() acts as a user's choice of the item does, without opening the menu.
    menuItem(7)->trigger();
    menuItem(32)->trigger();
    window_.pump();
    std::vector<QMSG> commands;
    for (const QMSG& m : window_.dispatched()) {
        if (m.msg == WM_COMMAND) commands.push_back(m);
    }
    ASSERT_EQ(commands.size(), 2u);
    // Commands go to the client, although the menu belongs to the frame.
    EXPECT_EQ(commands[0].hwnd, window_.client());
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), 7);
    // The second parameter names a menu as the source of the command, and its FALSE says that the
    // pointer was not used.
    EXPECT_EQ(LONGFROMMP(commands[0].mp2), LONGFROMMP(MPFROM2SHORT(CMDSRC_MENU, FALSE)));
    EXPECT_EQ(SHORT1FROMMP(commands[1].mp1), 32);
    // Qt flips the mark of a checkable action when it is triggered, but here the marks belong to
    // the program and change only when it says so.
    EXPECT_TRUE(window_.menuChecked(7)) << "choosing does not toggle the mark";
    EXPECT_FALSE(window_.menuChecked(32));
}

TEST_F(WindowServices, CheckMarksAreSetAndQueriedThroughTheMenuHandle) {
    const HWND menu = WinWindowFromID(WinQueryWindow(window_.client(), QW_PARENT), FID_MENU);
    // The first parameter has the item's id and whether to search the submenus. The second has the
    // mask of attributes to change and their new values, so MIA_CHECKED twice sets the mark and
    // MIA_CHECKED with 0 clears it.
    EXPECT_EQ(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(8, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)),
              MRFROMLONG(TRUE));
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(7, TRUE), MPFROM2SHORT(MIA_CHECKED, 0));
    EXPECT_TRUE(window_.menuChecked(8));
    EXPECT_FALSE(window_.menuChecked(7));
    // The answer holds the attributes asked for in the mask: MIA_CHECKED when the mark is set and
    // 0 when it is not.
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(8, TRUE), MPFROMSHORT(MIA_CHECKED))),
        MIA_CHECKED);
    EXPECT_EQ(
        SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(7, TRUE), MPFROMSHORT(MIA_CHECKED))), 0);
    // Without the submenu search the items of the submenus are not found.
    EXPECT_EQ(
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(7, FALSE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)),
        MRFROMLONG(FALSE));
    // The refused call must not have changed anything either.
    EXPECT_FALSE(window_.menuChecked(7));
    // A choice keeps the marks the program set.
    menuItem(8)->trigger();
    menuItem(7)->trigger();
    EXPECT_TRUE(window_.menuChecked(8));
    EXPECT_FALSE(window_.menuChecked(7));
}

TEST_F(WindowServices, MessageBoxesShowTheirTextAndGoOnDispatchingButHoldTheOwnersInput) {
    QString shownText, shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // Called while the box is on the screen, so the real widget can be read; the value returned
    // becomes the user's answer. It writes to this test's local variables by reference and must
    // not be called after the test has ended.
    platform_test::setMessageBoxAnswerer([&](const platform_test::ShownBox&) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownText = box->text();
            shownTitle = box->windowTitle();
            shownIcon = box->icon();
        }
        return MBID_OK;
    });
    // Ticks go on to the client while the box is open; the owner's key waits.
    window_.pressKey(Qt::Key_A, "a", 38);
    window_.post(WM_USER);
    WinStartTimer(window_.anchor(), window_.client(), 1, 5);
    // Until a tick waits in the queue, for the box's loop to deliver.
    QMSG tick;
    QElapsedTimer elapsed;
    elapsed.start();
    // The box is answered without waiting for a user, perhaps before a first tick could come.
    // Having one queued beforehand makes sure that the box's loop has a tick to deliver.
    while (elapsed.elapsed() < TestWindow::kPatienceMs &&
           !WinPeekMsg(window_.anchor(), &tick, NULLHANDLE, WM_TIMER, WM_TIMER, PM_NOREMOVE))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // From here on the probe shows only what is delivered while the box is open.
    probe_.seen.clear();
    const ULONG answer = WinMessageBox(HWND_DESKTOP, window_.client(), "version 1.11\nヘルプ", "TORVAN", 0,
                                       MB_OK | MB_INFORMATION);
    EXPECT_EQ(answer, MBID_OK);
    EXPECT_EQ(shownText, QString::fromUtf8("version 1.11\nヘルプ"));
    EXPECT_EQ(shownTitle, QStringLiteral("TORVAN"));
    EXPECT_EQ(shownIcon, QMessageBox::Information);
    std::vector<ULONG> duringBox;
    for (const QMSG& m : probe_.seen) duringBox.push_back(m.msg);
    // The tick and the posted message must have reached the client during the box, and the key
    // press must not.
    EXPECT_NE(std::find(duringBox.begin(), duringBox.end(), WM_TIMER), duringBox.end());
    EXPECT_NE(std::find(duringBox.begin(), duringBox.end(), WM_USER), duringBox.end());
    EXPECT_EQ(std::find(duringBox.begin(), duringBox.end(), WM_CHAR), duringBox.end());
    QMSG waiting;
    // The key was held back, not dropped: it is still in the queue for the program to read
    // afterwards.
    ASSERT_TRUE(WinPeekMsg(window_.anchor(), &waiting, NULLHANDLE, WM_CHAR, WM_CHAR, PM_NOREMOVE));
    EXPECT_EQ(SHORT1FROMMP(waiting.mp2), 'a');

    ASSERT_EQ(platform_test::shownBoxes().size(), 1u);
    const platform_test::ShownBox& box = platform_test::shownBoxes()[0];
    EXPECT_EQ(box.owner, window_.client());
    EXPECT_EQ(box.text, "version 1.11\nヘルプ");
    EXPECT_EQ(box.caption, "TORVAN");
    EXPECT_EQ(box.style, MB_OK | MB_INFORMATION);
}

TEST_F(WindowServices, AnUnansweredBoxWaitsForTheUserWhileTicksGoOn) {
    WinStartTimer(window_.anchor(), window_.client(), 1, 10);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer closer;
    closer.setSingleShot(true);
    // The timer fires inside the box's own loop, since WinMessageBox does not return before the
    // box is answered. The click on OK then ends that loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(150);
    probe_.seen.clear();
    // The owner here is the frame, while the timer belongs to the client, whose ticks must go on
    // all the same.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, window_.frame(), "アソシエイト不良", "エラー", 0, MB_OK | MB_ERROR),
              MBID_OK);
    EXPECT_EQ(icon, QMessageBox::Critical);
    int ticks = 0;
    for (const QMSG& m : probe_.seen) ticks += m.msg == WM_TIMER ? 1 : 0;
    // About 15 ticks fit into the 150 ms; asking for 3 leaves room for a busy machine.
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(platform_test::shownBoxes().empty()) << "with no test answering, no box is kept";
}

// Qt runs deferred deletions only when an event loop of its own returns; ours must run them too.
TEST_F(WindowServices, DeferredDeletionsRunBetweenMessages) {
    // A QPointer turns null when its object is deleted, so it shows when the deletion takes place.
    QPointer<QObject> doomed = new QObject;
    probe_.extra = [&](HWND, ULONG msg, MPARAM, MPARAM) -> MRESULT {
        if (msg == WM_USER && doomed != nullptr) {
            doomed->deleteLater();
            EXPECT_NE(doomed, nullptr) << "not before the handler has returned";
        }
        return nullptr;
    };
    window_.post(WM_USER);
    window_.post(WM_USER + 1);
    QMSG message;
    // The filter takes exactly one message, so the check after its dispatch falls between the
    // handler's return and the next read.
    ASSERT_TRUE(WinGetMsg(window_.anchor(), &message, NULLHANDLE, WM_USER, WM_USER));
    WinDispatchMsg(window_.anchor(), &message);
    // Dispatching does not run the deletion; the next WinGetMsg does, before it returns its
    // message.
    EXPECT_NE(doomed, nullptr);
    ASSERT_TRUE(WinGetMsg(window_.anchor(), &message, NULLHANDLE, WM_USER + 1, WM_USER + 1));
    EXPECT_EQ(doomed, nullptr);
    // Frees the object if the check above failed; otherwise the pointer is null and this does
    // nothing.
    delete doomed.data();
}

// Window handles wrap at the end of their range (below the help instances' handles), from where
// the counter stands; one in use is passed over, and 0 and the desktop's handle are never given.
TEST_F(WindowServices, AWrapNeverHandsOutALiveWindowHandle) {
    const std::set<HWND> inUse = {window_.frame(), window_.client(),
                                  WinWindowFromID(window_.frame(), FID_MENU)};
    // One start lies just below the end of the range, the other near the top of the 32-bit numbers
    // and outside the range, where plain counting would soon run over to 0.
    for (const HWND next : {platform_internal::lastWindowHandle - 1, HWND{0xFFFFFFFE}}) {
        platform_test::setNextWindowHandle(next);
        // A window takes three handles: frame, client and menu. Starting one below the last
        // handle, the first round already has to wrap, and the later rounds go on from there past
        // the handles in use.
        for (int round = 0; round < 3; ++round) {
            // Passed by address to the creating call, so each round starts from a fresh copy.
            ULONG flags = appFrameFlags;
            HWND client = 0;
            const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, appWindowTitle, "second", 0,
                                                  NULLHANDLE, 1, &client);
            ASSERT_NE(frame, 0u);
            std::set<HWND> made;
            for (HWND handle : {frame, client, WinWindowFromID(frame, FID_MENU)}) {
                EXPECT_EQ(inUse.count(handle), 0u) << std::hex << handle << " is in use";
                // insert() reports false for a handle that is already in the set, which catches a
                // number given twice within one window.
                EXPECT_TRUE(made.insert(handle).second) << std::hex << handle << " handed out twice";
                EXPECT_GE(handle, platform_internal::firstWindowHandle) << std::hex << handle;
                EXPECT_LE(handle, platform_internal::lastWindowHandle) << std::hex << handle;
            }
            EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
            EXPECT_TRUE(WinDestroyWindow(frame));
        }
    }
    // The first window is still itself.
    EXPECT_EQ(WinQueryWindow(window_.client(), QW_PARENT), window_.frame());
    EXPECT_EQ(WinWindowFromID(window_.frame(), FID_CLIENT), window_.client());
}

TEST(WindowServicesLifetime, StartAndEndSeveralTimesAndCallsAfterTheEndAreHarmless) {
    // The last argument of 0 keeps a platform that was already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (int round = 0; round < 3; ++round) {
        const HAB hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        EXPECT_TRUE(platform_internal::windowServicesUp());
        const HMQ queue = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(queue, 0u);
        ASSERT_TRUE(WinRegisterClass(hab, "probe", probeProc, 0, 0));
        ULONG flags = 0x00004D07;
        HWND client = 0;
        const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "probe",
                                              "TORVAN version 1.11", 0, 0, 1, &client);
        ASSERT_NE(frame, 0u);
        WinStartTimer(hab, client, 1, 40);
        // Only the second round destroys its window itself. The others leave the window and a
        // running timer behind for the end of the services to clear up.
        if (round == 1) WinDestroyWindow(frame);
        WinDestroyMsgQueue(queue);
        EXPECT_TRUE(WinTerminate(hab));
        // The Qt application must be gone, since only one may exist at a time and the next round
        // makes its own.
        EXPECT_EQ(QCoreApplication::instance(), nullptr);

        EXPECT_FALSE(platform_internal::windowServicesUp());
        QMSG message;
        // From here on every call uses handles of services that have ended. Each must return its
        // failure value, and FALSE from WinGetMsg also ends a message loop that is still running.
        EXPECT_FALSE(WinGetMsg(hab, &message, NULLHANDLE, 0, 0));
        EXPECT_FALSE(WinPeekMsg(hab, &message, NULLHANDLE, 0, 0, PM_REMOVE));
        EXPECT_FALSE(WinPostMsg(client, WM_USER, nullptr, nullptr));
        EXPECT_EQ(WinSendMsg(client, WM_USER, nullptr, nullptr), nullptr);
        EXPECT_FALSE(WinDestroyWindow(frame));
        EXPECT_EQ(WinStartTimer(hab, client, 1, 40), 0u);
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 0);
        // Without services no box can be shown, so the call must return an error at once and not
        // wait for an answer.
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "x", "y", 0, MB_OK), MBID_ERROR);
        EXPECT_EQ(platform_internal::clientPicture(client), nullptr);
        EXPECT_EQ(platform_internal::frameWidget(frame), nullptr);
        EXPECT_FALSE(WinTerminate(hab));
    }
}

TEST(WindowServicesScaled, EveryPelStaysASharpBlockAtPixelRatio2) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt reads the scale factor when the application starts, so it has to be set before the window
    // is opened.
    setenv("QT_SCALE_FACTOR", "2", 1);
    AppWindow app(probeProc);
    TestWindow window;
    ASSERT_TRUE(window.open(app, probeProc));
    // Taken back once the application is up, so that windows made by later tests are not scaled.
    unsetenv("QT_SCALE_FACTOR");
    window.pump();
    QImage* picture = platform_internal::clientPicture(window.client());
    ASSERT_NE(picture, nullptr);
    // A chequerboard makes each pel differ from its direct neighbours, so the slightest smoothing
    // or shift changes a colour.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            picture->setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    // The board fills the top 16 rows of the image, which counted from the bottom are height - 16
    // up to height.
    platform_internal::clientPictureChanged(window.client(), 0, picture->height() - 16, 16,
                                            picture->height());
    window.pump();
    const QImage shown = window.grab().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), 2 * picture->width());
    // Each pel covers 2 by 2 device pixels. Pixels (6, 3) and (7, 3) both halve to pel (3, 1),
    // whose sum 4 is even, so both must be pure white.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(shown.pixel(x, y), picture->pixel(x / 2, y / 2)) << x << "," << y;
        }
    }
}

}  // namespace
