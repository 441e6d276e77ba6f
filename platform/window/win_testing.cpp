// SPDX-License-Identifier: MIT
// Window services: what tests may observe and set (the default processing, the next window
// handle). Nothing here records unless a test asks.
#include <string>
#include <vector>

#include "platform/trace.h"
#include "platform/win.h"
#include "test_observer.h"
#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {

// Keeps a log of the message numbers handed to noteDefaultProcessing and lets tests read it, next
// to queries on a client's overlay and a way to choose the next window handle. One flag and one
// function-local list hold the log, and nothing is added until a test turns the flag on.
bool recordingDefaults = false;
std::vector<ULONG>& defaultsSeen() {
    static std::vector<ULONG> seen;
    return seen;
}

}  // namespace

void noteDefaultProcessing(ULONG msg) {
    if (recordingDefaults) defaultsSeen().push_back(msg);
}

}  // namespace platform_internal

using namespace platform_internal;

namespace platform_test {

std::string clientOverlayText(HWND client) {
    const WindowRecord* record = windowRecord(client);
    return record != nullptr && record->kind == WindowKind::Client ? record->overlayText.toStdString()
                                                                   : std::string();
}

int clientOverlayHighlight(HWND client) {
    const WindowRecord* record = windowRecord(client);
    return record != nullptr && record->kind == WindowKind::Client ? record->overlayHighlight : -1;
}

// Turning recording off empties the list just as turning it on does, so a test reads
// defaultProcessedMessages first.
void setDefaultProcessingRecorded(bool on) {
    platform_internal::recordingDefaults = on;
    platform_internal::defaultsSeen().clear();
}
const std::vector<ULONG>& defaultProcessedMessages() {
    return platform_internal::defaultsSeen();
}
void clearDefaultProcessedMessages() {
    platform_internal::defaultsSeen().clear();
}
// Without running window services the handle is dropped, not remembered for later.
void setNextWindowHandle(HWND handle) {
    if (platform_internal::services() != nullptr) platform_internal::services()->windows.setNext(handle);
}

}  // namespace platform_test
