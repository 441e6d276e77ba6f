// SPDX-License-Identifier: MIT
// Test-only observation of the window services: the message boxes shown, the default
// processing, the window handles. Nothing outside platform/ and tests/ uses this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/os2def.h"

namespace platform_test {

struct ShownBox {
    HWND owner;
    std::string text;
    std::string caption;
    ULONG style;
};

// Every message box shown while an answerer was set, since the last clear, in order.
const std::vector<ShownBox>& shownBoxes();
void clearShownBoxes();
// When set, every box is recorded, shown, and closed with the answer this gives (after the
// queue has been dispatched once inside the box's loop); unset, boxes wait for the user and
// are not recorded.
void setMessageBoxAnswerer(std::function<ULONG(const ShownBox&)> answerer);

// When on, every message that reaches the default window processing is recorded by number
// (off by default; turning it on or off clears the record).
void setDefaultProcessingRecorded(bool on);
const std::vector<ULONG>& defaultProcessedMessages();
void clearDefaultProcessedMessages();

// Sets the handle the next window gets, to bring a wrap of the handles within a test's reach
// (the services must be up).
void setNextWindowHandle(HWND handle);

// What the client's overlay says, as the program gave it (UTF-8; empty when none is shown), and
// for a table the line highlighted (-1: none).
std::string clientOverlayText(HWND client);
int clientOverlayHighlight(HWND client);

// How often the gamepad service has looked for a controller (after the first paint, at a new
// input device), whether it found one or not.
int gamepadLooks();
}  // namespace platform_test
