// SPDX-License-Identifier: MIT
// Pausing play, and the window's zoom keys.

#include "game/game_window.h"
#include "game/keys.h"
#include "platform/win.h"

namespace {

// A pause is a flag that onTimer tests: ticks keep arriving but move nothing while it is set.
// pausePlay also lets go of the steering and shows a text band, and resumePlay undoes the flag and
// the band but presses no key again. For zooming, zoomStepOf only translates a key and zoom
// carries the step out, so a replay can use both without storing anything.
constexpr char kPausedText[] = "Paused \u2014 press P";
// Steering commands by direction, for the releases a pause gives.
constexpr int kDirectionCommands[] = {CommandDown, CommandLeft, CommandRight, CommandUp};

// How long a switch's notice stays.
constexpr ULONG kNoticeMs = 1500;

// The band across the middle of the play area that the notices cover.
RECTL noticeBand() {
    const int middle = layout::playAreaBottom + layout::playAreaHeight / 2;
    return {layout::playAreaLeft, middle - layout::fontHeight, layout::playAreaLeft + layout::playAreaWidth,
            middle + layout::fontHeight};
}

}  // namespace

void GameWindow::pausePlay() {
    if (phase != PhasePlaying || paused) return;
    paused = true;
    // As if the keys went up now: a held-key paddle stops, a latched one keeps its course.
    for (int direction = 0; direction < 4; ++direction) {
        if ((heldSteering & (1 << direction)) != 0)
            playfield.controlPaddle(ActionRelease, kDirectionCommands[direction]);
    }
    heldSteering = 0;
    const RECTL band = noticeBand();
    WinSetClientOverlay(clientWindow, &band, kPausedText);
}

void GameWindow::flashNotice(const char* text) {
    if (phase != PhasePlaying || hallScreen.shown()) return;
    const RECTL band = noticeBand();
    WinSetClientOverlay(clientWindow, &band, text);
    noticeFlashed_ = true;
    WinStartTimer(anchorBlock, clientWindow, noticeTimerId, kNoticeMs);
}

void GameWindow::endNotice() {
    WinStopTimer(anchorBlock, clientWindow, noticeTimerId);
    if (!noticeFlashed_) return;
    noticeFlashed_ = false;
    // The hall's table is an overlay too; it is left alone.
    if (hallScreen.shown()) return;
    const RECTL band = noticeBand();
    WinSetClientOverlay(clientWindow, paused ? &band : nullptr, paused ? kPausedText : nullptr);
}

void GameWindow::resumePlay() {
    if (!paused) return;
    paused = false;
    WinSetClientOverlay(clientWindow, nullptr, nullptr);
}

ZoomStep GameWindow::zoomStepOf(USHORT flags, USHORT character, USHORT virtualKey) {
    const KeyRow* row = matchKey(windowKeys(), virtualKey, character, false);
    if (row == nullptr || !row->admits(flags, virtualKey)) return ZoomStep::None;
    switch (row->action) {
        case KeyAction::FullScreen:
            return ZoomStep::FullScreen;
        case KeyAction::ZoomIn:
            return ZoomStep::Larger;
        case KeyAction::ZoomOut:
            return ZoomStep::Smaller;
        case KeyAction::ZoomReset:
            return ZoomStep::Actual;
        default:
            return ZoomStep::None;
    }
}

void GameWindow::zoom(ZoomStep step, bool store) {
    if (step == ZoomStep::None) return;
    if (step == ZoomStep::FullScreen) {
        WinSetClientFullScreen(clientWindow, !WinQueryClientFullScreen(clientWindow));
        return;
    }
    const LONG before = WinQueryClientZoom(clientWindow);
    // Larger and Smaller move by one from the present zoom; Actual asks for 1.
    const LONG wanted = step == ZoomStep::Larger ? before + 1 : step == ZoomStep::Smaller ? before - 1 : 1;
    const LONG zoom = WinSetClientZoom(clientWindow, wanted);
    // The zoom the window reports back is what counts, not the one asked for. If 3 is wanted from
    // 2 and 2 comes back, nothing is stored.
    if (zoom != before && store) storeSetting("zoom", zoom);
}
