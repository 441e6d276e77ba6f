// SPDX-License-Identifier: MIT
// Pausing play, and the window's zoom keys.
#include <cstdio>

#include "game/game_window.h"
#include "platform/prf.h"
#include "platform/win.h"

namespace {

constexpr char kPausedText[] = "Paused \u2014 press P";
// Steering commands by direction, for the releases a pause gives.
constexpr int kDirectionCommands[] = {CommandDown, CommandLeft, CommandRight, CommandUp};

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
    const int middle = playAreaBottom + playAreaHeight / 2;
    const RECTL band = {playAreaLeft, middle - fontHeight, playAreaLeft + playAreaWidth, middle + fontHeight};
    WinSetClientOverlay(clientWindow, &band, kPausedText);
}

void GameWindow::resumePlay() {
    if (!paused) return;
    paused = false;
    WinSetClientOverlay(clientWindow, nullptr, nullptr);
}

bool GameWindow::zoomKey(USHORT flags, USHORT character, USHORT virtualKey) {
    if (virtualKey == VK_F11) {
        WinSetClientFullScreen(clientWindow, !WinQueryClientFullScreen(clientWindow));
        return true;
    }
    if ((flags & KC_CTRL) == 0) return false;
    const LONG before = WinQueryClientZoom(clientWindow);
    LONG wanted = 0;
    switch (character) {
        case '=':
        case '+':
            wanted = before + 1;
            break;
        case '-':
            wanted = before - 1;
            break;
        case '0':
            wanted = 1;
            break;
        default:
            return false;
    }
    const LONG zoom = WinSetClientZoom(clientWindow, wanted);
    if (zoom != before) {
        HINI profile = PrfOpenProfile(anchorBlock, profileName.get());
        char text[16];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(zoom));
        PrfWriteProfileString(profile, "torvan", "zoom", text);
        PrfCloseProfile(profile);
    }
    return true;
}
