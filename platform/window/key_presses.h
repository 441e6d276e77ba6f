// SPDX-License-Identifier: MIT
// Shared by the desktop's and the browser's keyboard input: presses of a key that the program has
// not read yet become one message with a count, as long as no other input came between them.
#pragma once

#include <deque>

#include "platform/win.h"

// Counts a press of scan into the client's message for that key still in the queue; false when
// there is none to count it into (the press then needs a message of its own).
inline bool countIntoQueuedPress(std::deque<QMSG>& queue, HWND client, BYTE scan) {
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        const bool input = it->msg == WM_CHAR || (it->msg >= WM_MOUSEMOVE && it->msg <= WM_BUTTON3DBLCLK);
        if (it->hwnd != client || !input) continue;
        if (it->msg != WM_CHAR || CHAR4FROMMP(it->mp1) != scan || (SHORT1FROMMP(it->mp1) & KC_KEYUP) != 0)
            return false;
        const BYTE count = CHAR3FROMMP(it->mp1);
        it->mp1 = MPFROMSH2CH(SHORT1FROMMP(it->mp1) | KC_PREVDOWN, count == 0xFF ? count : count + 1, scan);
        return true;
    }
    return false;
}
