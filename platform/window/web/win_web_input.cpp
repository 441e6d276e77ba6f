// SPDX-License-Identifier: MIT
// Input in the browser: the page gathers the browser's events (keys already in the old key
// message's terms: virtual key, character, scan code, auto-repeat; pointer positions in client
// pels; focus; menu commands; box answers; gamepad buttons as keys) and the window services take
// them in here as the same messages the desktop's give, and mark the timers that are due.
#include <emscripten.h>

#include <algorithm>

#include "../key_presses.h"
#include "platform/gamepad.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "web_window.h"

namespace {

using namespace platform_internal;

// One event of the page: its kind and up to seven numbers.
constexpr int eventInts = 8;
// A batch is 64 events of 8 numbers, 512 in all; pumpPage asks again while batches come back full.
constexpr int eventsAtOnce = 64;

// These numbers are shared with the page's script, so they must change on both sides together.
// pumpPage passes over a kind it does not know.
enum EventKind {
    EventKey = 1,
    EventMouse = 2,
    EventLeave = 3,
    EventFocusLost = 4,
    EventCommand = 5,
    EventHelp = 7,
    EventBoxAnswer = 8,
    EventPad = 9,
    EventHoldClock = 10,
    EventTicks = 11,
};

// The script sees memory as 32-bit numbers, so the byte address is divided by 4: 4096 becomes
// index 1024. Without a page object there are no events.
EM_JS(int, torvan_page_take_events, (int* out, int max),
      { return Module.torvanPage ? Module.torvanPage.takeEvents(HEAP32, out >> 2, max) : 0; });
EM_JS(void, torvan_page_gamepads, (int on), {
    if (Module.torvanPage) Module.torvanPage.gamepads(on != 0);
});
EM_JS(int, torvan_page_gamepad_count, (),
      { return Module.torvanPage ? Module.torvanPage.gamepadCount() : 0; });

HelpKeyAnswerer helpAnswerer = nullptr;
HWND padClient = 0;

// Reads pressed, repeat, virtual key, character, scan code and modifier bits from e[1] to e[6].
// The caller has checked that the client exists.
void translateKey(HWND client, const int* e) {
    WindowServices* s = services();
    const bool pressed = e[1] != 0;
    const USHORT virtualKey = static_cast<USHORT>(e[3]);
    const USHORT character = static_cast<USHORT>(e[4]);
    const BYTE scan = static_cast<BYTE>(e[5]);
    const int modifiers = e[6];
    USHORT flags = KC_SCANCODE;
    if (character != 0) flags |= KC_CHAR;
    if (virtualKey != 0) flags |= KC_VIRTUALKEY;
    if ((modifiers & 1) != 0) flags |= KC_SHIFT;
    if ((modifiers & 2) != 0) flags |= KC_CTRL;
    if ((modifiers & 4) != 0) flags |= KC_ALT;
    const MPARAM mp2 = MPFROM2SHORT(character, virtualKey);
    if (!pressed) {
        s->keyDown[scan] = false;
        enqueue(QMSG{client,
                     WM_CHAR,
                     MPFROMSH2CH(flags | KC_KEYUP | KC_PREVDOWN, 1, scan),
                     mp2,
                     messageTime(),
                     {0, 0},
                     0});
        return;
    }
    // A press counts as a repeat if the page says so or if the key is already held according to
    // our own table.
    const bool repeat = e[2] != 0 || s->keyDown[scan];
    s->keyDown[scan] = true;
    if (repeat) flags |= KC_PREVDOWN;
    // When this answers true the press is accounted for by one already queued, so a slow reader
    // does not face a growing row of repeats. Releases above are always queued.
    if (countIntoQueuedPress(s->queue, client, scan)) return;
    enqueue(QMSG{client, WM_CHAR, MPFROMSH2CH(flags, 1, scan), mp2, messageTime(), {0, 0}, 0});
}

void translateMouse(HWND client, const int* e) {
    WindowServices* s = services();
    WindowRecord* record = windowRecord(client);
    if (record == nullptr) return;
    const MPARAM point = MPFROM2SHORT(static_cast<USHORT>(e[3]), static_cast<USHORT>(e[4]));
    record->pointerOver = true;
    // Passing through SHORT keeps the sign of a position left of or below the client.
    record->pointer = {static_cast<SHORT>(e[3]), static_cast<SHORT>(e[4])};
    const int kind = e[1];
    if (kind == 0) {
        // Only the latest position of an unread move matters.
        if (!s->queue.empty() && s->queue.back().hwnd == client && s->queue.back().msg == WM_MOUSEMOVE) {
            s->queue.back().mp1 = point;
            return;
        }
        WinPostMsg(client, WM_MOUSEMOVE, point, nullptr);
        return;
    }
    const int button = e[2];
    if (button < 0 || button > 2) return;
    static constexpr ULONG firsts[] = {0, WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1DBLCLK};
    // The three messages of each button follow one another, so the next button lies 3 further on.
    // Kind 2 with button 1 gives WM_BUTTON1UP + 3, which is WM_BUTTON2UP.
    WinPostMsg(client, firsts[kind] + 3 * static_cast<ULONG>(button), point, nullptr);
}

// Pad buttons become key messages for the window given to gamepadOpen and share the key table with
// the keyboard. Events without such a window are dropped.
void translatePad(const int* e) {
    WindowServices* s = services();
    if (windowRecord(padClient) == nullptr) return;
    const bool press = e[3] != 0;
    const BYTE scan = static_cast<BYTE>(e[4]);
    s->keyDown[scan] = press;
    USHORT flags = KC_SCANCODE;
    if (e[1] != 0) flags |= KC_VIRTUALKEY;
    if (e[2] != 0) flags |= KC_CHAR;
    if (!press) flags |= KC_KEYUP | KC_PREVDOWN;
    enqueue(QMSG{padClient,
                 WM_CHAR,
                 MPFROMSH2CH(flags, 1, scan),
                 MPFROM2SHORT(static_cast<USHORT>(e[2]), static_cast<USHORT>(e[1])),
                 messageTime(),
                 {0, 0},
                 0});
}

// A held clock: the next round of ticks once the last is read, then word that all are done.
void giveAskedTicks(WindowServices* s) {
    // One unread tick holds back the next round, so rounds never merge. With two timers and three
    // ticks asked for, each timer is read three times, and pageTicksDone follows only after the
    // last is read.
    bool unread = false;
    for (auto& [key, timer] : s->timers) unread = unread || timer.tickUnread;
    if (unread) return;
    if (s->ticksAsked == 0) {
        if (s->tickRoundOut) pageTicksDone();
        s->tickRoundOut = false;
        return;
    }
    --s->ticksAsked;
    s->tickRoundOut = true;
    for (auto& [key, timer] : s->timers) {
        timer.tickUnread = true;
        timer.firedAt = messageTime();
    }
}

void markDueTimers() {
    WindowServices* s = services();
    if (s->clockHeld) return giveAskedTicks(s);
    const double now = steadyNow();
    for (auto& [key, timer] : s->timers) {
        if (now < timer.due) continue;
        // A tick not yet read is not doubled and keeps its first time, which keeps its place among
        // the other timers.
        if (!timer.tickUnread) {
            timer.tickUnread = true;
            timer.firedAt = messageTime();
        }
        // The next tick keeps to the clock's grid; ticks a stall left behind are not made up.
        timer.due += timer.period;
        // With period 50 and due 100, a pass at 120 sets the next tick to 150. A pass at 300 finds
        // 150 already over and sets 350.
        if (timer.due <= now) timer.due = now + timer.period;
    }
}

}  // namespace

namespace platform_internal {

void setHelpKeyAnswerer(HelpKeyAnswerer answerer) {
    helpAnswerer = answerer;
}

// Takes in all waiting events before marking timers, so a hold or a request for ticks in the same
// batch already applies. It does not wait.
void pumpPage() {
    WindowServices* s = services();
    if (s == nullptr || !s->up) return;
    int events[eventInts * eventsAtOnce];
    for (;;) {
        const int count = torvan_page_take_events(events, eventsAtOnce);
        // The help answerer runs inside this loop and may end the services; the rest of the batch
        // is then dropped, since s no longer points to anything.
        for (int i = 0; i < count && services() != nullptr; ++i) {
            const int* e = events + i * eventInts;
            const HWND client = s->client;
            switch (e[0]) {
                case EventKey:
                    if (windowRecord(client) != nullptr) translateKey(client, e);
                    break;
                case EventMouse:
                    translateMouse(client, e);
                    break;
                case EventLeave:
                    if (WindowRecord* record = windowRecord(client)) record->pointerOver = false;
                    break;
                case EventFocusLost:
                    // Releases while the page has no focus never reach us.
                    for (bool& down : s->keyDown) down = false;
                    if (windowRecord(client) != nullptr)
                        WinPostMsg(client, WM_SETFOCUS, nullptr, MPFROMSHORT(FALSE));
                    break;
                case EventCommand:
                    if (windowRecord(client) != nullptr)
                        WinPostMsg(client, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(e[1])),
                                   MPFROM2SHORT(CMDSRC_MENU, FALSE));
                    break;
                case EventHelp:
                    // Called directly and not through the queue, so it runs even while messages
                    // wait to be read.
                    if (helpAnswerer != nullptr) helpAnswerer(static_cast<USHORT>(e[1]));
                    break;
                case EventBoxAnswer:
                    // Picked up by WinMessageBox, which clears the field before it shows a box, so
                    // an answer left from earlier does not close the new one.
                    s->boxAnswer = static_cast<ULONG>(e[1]);
                    break;
                case EventPad:
                    translatePad(e);
                    break;
                case EventHoldClock:
                    s->clockHeld = e[1] != 0;
                    // From the hold on only the asked ticks come, not one the clock gave before.
                    if (s->clockHeld && !s->tickRoundOut)
                        for (auto& [key, timer] : s->timers) timer.tickUnread = false;
                    if (!s->clockHeld) {
                        // The clock goes on from now.
                        for (auto& [key, timer] : s->timers) timer.due = steadyNow() + timer.period;
                        // Letting go of the clock gives up the rounds still asked for, but the
                        // page is told they are done so that it does not wait for them.
                        if (s->ticksAsked > 0 || s->tickRoundOut) pageTicksDone();
                        s->ticksAsked = 0;
                        s->tickRoundOut = false;
                    }
                    break;
                case EventTicks:
                    // Requests add up until they are served, one round at a time; a negative
                    // number counts as none.
                    s->ticksAsked += static_cast<unsigned>(std::max(e[1], 0));
                    break;
                default:
                    break;
            }
        }
        // A batch that is not full means the page had no more to give.
        if (count < eventsAtOnce) break;
    }
    if (services() != nullptr) markDueTimers();
}

}  // namespace platform_internal

// Names the window that receives the pad's keys and tells the page to start reading gamepads.
// Opening again moves the keys to the new window.
BOOL gamepadOpen(HWND client) {
    if (windowRecord(client) == nullptr) return FALSE;
    padClient = client;
    torvan_page_gamepads(1);
    return TRUE;
}

void gamepadPoll() {
    // Pad events arrive among all the others, so polling also takes in keys, mouse and timers.
    pumpPage();
}

void gamepadClose() {
    torvan_page_gamepads(0);
    // Pad events taken in after this find no window and are dropped.
    padClient = 0;
}

int gamepadCount() {
    return torvan_page_gamepad_count();
}
