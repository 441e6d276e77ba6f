// SPDX-License-Identifier: MIT
// Window services: keys, key state and timers.
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <iterator>

#include "key_presses.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {

// An unflagged release is held this long: the press of an auto-repeat pair that Qt did not mark
// arrives well within it, a real release is late by less than a timer tick.
constexpr int releaseHoldMs = 15;

// Gives 0 for a key without a virtual key code, which translateKey takes as leaving KC_VIRTUALKEY
// unset. A new case needs a nonzero code for that reason.
USHORT virtualKeyOf(int key) {
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACKSPACE;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Backtab:
            return VK_BACKTAB;
        case Qt::Key_Return:
            return VK_NEWLINE;
        case Qt::Key_Enter:
            return VK_ENTER;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CTRL;
        case Qt::Key_Alt:
            return VK_ALT;
        case Qt::Key_AltGr:
            return VK_ALTGRAF;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_CapsLock:
            return VK_CAPSLOCK;
        case Qt::Key_Escape:
            return VK_ESC;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PAGEUP;
        case Qt::Key_PageDown:
            return VK_PAGEDOWN;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Print:
            return VK_PRINTSCRN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_ScrollLock:
            return VK_SCRLLOCK;
        case Qt::Key_NumLock:
            return VK_NUMLOCK;
        case Qt::Key_SysReq:
            return VK_SYSRQ;
        default:
            break;
    }
    // Counts on both enumerations numbering F1 to F12 without gaps: Key_F3 is 2 past Key_F1 and so
    // gives VK_F1 + 2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    return 0;
}

// Ends the hold, whether the timer ran out or another key event came first. A client of 0 means
// that nothing is held, so a second call does nothing. The timer is only stopped, and serves the
// next release.
void enqueueHeldRelease() {
    WindowServices* s = services();
    if (s == nullptr || s->heldRelease.client == 0) return;
    HeldRelease& held = s->heldRelease;
    if (held.timer != nullptr) held.timer->stop();
    // The window may have been destroyed during the hold; its release is then dropped.
    if (windowRecord(held.client) != nullptr) enqueue(held.message);
    held.client = 0;
}

}  // namespace

// The result always fits the 256 entries of keyDown. Qt::Key_A (0x41) stays 0x41, while Qt::Key_F1
// (0x01000030) keeps its low seven bits, 0x30, and becomes 0xB0.
BYTE syntheticScanCode(int qtKey) {
    // Printable keys keep their (upper-case) code; function keys live in the upper half.
    if (qtKey >= 0x20 && qtKey < 0x7F) return static_cast<BYTE>(qtKey);
    return static_cast<BYTE>(0x80 | (qtKey & 0x7F));
}

void flushHeldKeyRelease() {
    enqueueHeldRelease();
}

// A key left marked as down would make its next press look like a repeat, with KC_PREVDOWN set. A
// release still being held is not touched and goes out as usual.
void forgetKeyState() {
    // Releases while another window has the focus never reach us.
    if (WindowServices* s = services()) std::fill(std::begin(s->keyDown), std::end(s->keyDown), false);
}

// Turns a Qt key event into WM_CHAR. A release waits in the single heldRelease slot; the next
// press either cancels it as half of an auto-repeat pair or sends it ahead of itself.
void translateKey(HWND client, QKeyEvent* event, bool pressed) {
    WindowServices* s = services();
    if (s == nullptr || !s->up || windowRecord(client) == nullptr) return;
    const int key = event->key();
    const quint32 native = event->nativeScanCode();
    // A native code of 0 or above 0xFF does not fit the byte that indexes keyDown, so the Qt key
    // supplies one instead. Press and release must arrive at the same code to be matched.
    const BYTE scan = (native > 0 && native <= 0xFF) ? static_cast<BYTE>(native) : syntheticScanCode(key);
    const USHORT virtualKey = virtualKeyOf(key);
    const QString text = event->text();
    const USHORT character = text.isEmpty() ? 0 : text.at(0).unicode();
    USHORT flags = KC_SCANCODE;
    if (character != 0) flags |= KC_CHAR;
    if (virtualKey != 0) flags |= KC_VIRTUALKEY;
    if (event->modifiers() & Qt::ShiftModifier) flags |= KC_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) flags |= KC_CTRL;
    if (event->modifiers() & Qt::AltModifier) flags |= KC_ALT;
    const MPARAM mp2 = MPFROM2SHORT(character, virtualKey);
    HeldRelease& held = s->heldRelease;

    if (!pressed) {
        // The first half of a flagged auto-repeat pair: the key stays down.
        if (event->isAutoRepeat()) return;
        // There is one slot, so an older release has to enter the queue before this one overwrites
        // it.
        enqueueHeldRelease();
        // Cleared at once, not after the hold: WinGetPhysKeyState reports the key as up while its
        // message still waits.
        s->keyDown[scan] = false;
        held.client = client;
        held.qtKey = key;
        held.scan = scan;
        held.releasedAt = event->timestamp();
        held.message =
            QMSG{client, WM_CHAR, MPFROMSH2CH(flags | KC_KEYUP | KC_PREVDOWN, 1, scan), mp2, messageTime(),
                 {0, 0}, 0};
        if (held.timer == nullptr) {
            held.timer = new QTimer;
            held.timer->setSingleShot(true);
            held.timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(held.timer, &QTimer::timeout, [] { enqueueHeldRelease(); });
        }
        held.timer->start(releaseHoldMs);
        return;
    }

    // Read before keyDown is set below, or every press would count as a repeat.
    bool repeat = event->isAutoRepeat() || s->keyDown[scan];
    // Timestamps tell a pair from a real release and press that a busy loop handles together.
    const bool soonAfter = event->timestamp() < held.releasedAt ||
                           event->timestamp() - held.releasedAt <= static_cast<ulong>(releaseHoldMs);
    // With a release at 1000 ms, a press of the same key at 1012 drops the release and counts as a
    // repeat; one at 1020 lets the release out first. A press stamped earlier than the release
    // counts as soon, since the unsigned difference would wrap.
    if (held.client == client && held.scan == scan && soonAfter) {
        // A release at once followed by a press of the same key is an auto-repeat pair.
        held.client = 0;
        if (held.timer != nullptr) held.timer->stop();
        repeat = true;
    } else {
        enqueueHeldRelease();
    }
    s->keyDown[scan] = true;
    if (repeat) flags |= KC_PREVDOWN;

    // A press counted into one already queued gets no message of its own.
    if (countIntoQueuedPress(s->queue, client, scan)) return;
    enqueue(QMSG{client, WM_CHAR, MPFROMSH2CH(flags, 1, scan), mp2, messageTime(), {0, 0}, 0});
}

void dropTimers(HWND hwnd) {
    WindowServices* s = services();
    if (s == nullptr) return;
    for (auto it = s->timers.begin(); it != s->timers.end();) {
        if (it->first.first == hwnd) {
            // The record holds a plain pointer, so erasing the entry alone would leave the QTimer
            // running.
            delete it->second.timer;
            it = s->timers.erase(it);
        } else {
            ++it;
        }
    }
}

// A release still held is discarded, not queued. Resetting the slot also clears the timer pointer,
// so a later release creates a new timer.
void shutDownInput() {
    WindowServices* s = services();
    if (s == nullptr) return;
    for (auto& [key, timer] : s->timers) delete timer.timer;
    s->timers.clear();
    delete s->heldRelease.timer;
    s->heldRelease = HeldRelease{};
}

}  // namespace platform_internal

using namespace platform_internal;

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeoutMs) {
    WindowServices* s = services();
    if (!windowServicesUp() || hab != s->anchor) return 0;
    if (windowRecord(hwnd) == nullptr) {
        trace("WinStartTimer: timers need a window\n");
        return 0;
    }
    // Creates the entry on first use. Starting an existing window and id pair again keeps its
    // QTimer and any unread tick, and only restarts the interval.
    TimerRecord& record = s->timers[{hwnd, id}];
    if (record.timer == nullptr) {
        record.hwnd = hwnd;
        record.id = id;
        record.timer = new QTimer;
        record.timer->setTimerType(Qt::PreciseTimer);
        // Captures the key and looks the record up at each tick. Ticks arriving while one is
        // unread are dropped, so a timer owes at most one WM_TIMER; firedAt stays that of the
        // unread tick, by which takeMessage picks the earliest.
        QObject::connect(record.timer, &QTimer::timeout, [hwnd, id] {
            WindowServices* services = platform_internal::services();
            if (services == nullptr) return;
            auto it = services->timers.find({hwnd, id});
            if (it == services->timers.end() || it->second.tickUnread) return;
            it->second.tickUnread = true;
            it->second.firedAt = messageTime();
        });
    }
    // QTimer takes a signed int: 0xFFFFFFFF would turn negative without the limit.
    record.timer->start(static_cast<int>(std::min<ULONG>(timeoutMs, 0x7FFFFFFF)));
    return id;
}

// An unread tick lives in the record, not in the queue, so it disappears with the timer.
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id) {
    WindowServices* s = services();
    if (s == nullptr || hab != s->anchor) return FALSE;
    auto it = s->timers.find({hwnd, id});
    if (it == s->timers.end()) return FALSE;
    delete it->second.timer;
    s->timers.erase(it);
    return TRUE;
}

// Answers from the key events translated so far, whether or not their messages were read. The code
// is the one translateKey stored, native or synthetic, and the range check keeps it inside
// keyDown.
LONG WinGetPhysKeyState(HWND, LONG scanCode) {
    WindowServices* s = services();
    if (s == nullptr || scanCode < 0 || scanCode > 0xFF) return 0;
    return s->keyDown[scanCode] ? 0x8000 : 0;
}
