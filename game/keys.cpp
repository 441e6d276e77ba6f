// SPDX-License-Identifier: MIT
#include "game/keys.h"

#include "platform/win.h"

namespace {

using enum KeyAction;

// H is a plainCharacter row: Ctrl+H and Alt+H may match it, but admits turns them down and onChar
// passes them on.
constexpr KeyRow kTitleKeys[] = {
    {VK_NEWLINE, 0, 0, StartGame},
    {.virtualKey = 0, .character1 = 'H', .character2 = 'h', .action = OpenHall, .plainCharacter = true},
};

constexpr KeyRow kHallKeys[] = {
    {VK_ESC, 'H', 'h', CloseHall},
    {VK_UP, 0, 0, PickHallUp},
    {VK_DOWN, 0, 0, PickHallDown},
    {VK_NEWLINE, 0, 0, PlayHallRow},
    {.virtualKey = 0, .character1 = 'S', .character2 = 's', .action = ShareHallRow, .plainCharacter = true},
};

constexpr KeyRow kLevelIntroKeys[] = {
    {VK_NEWLINE, 0, 0, StartLevel},
};

// Only the five steering rows act on release. Their letters h, j, k and l are lower case only: H
// finds no row, while Q, R, S, P and M work in both cases.
constexpr KeyRow kPlayKeys[] = {
    {VK_LEFT, ',', 'h', Steer, true, false, SteerDirection::Left},
    {VK_RIGHT, '.', 'l', Steer, true, false, SteerDirection::Right},
    {VK_UP, 'a', 'k', Steer, true, false, SteerDirection::Up},
    {VK_DOWN, 'z', 'j', Steer, true, false, SteerDirection::Down},
    // Kept: the release of space or Enter goes to the model too, which launches on a release as
    // on a press, as the old game's did.
    {VK_NEWLINE, ' ', 0, Steer, true, false, SteerDirection::Launch},
    {VK_ESC, 'Q', 'q', GiveUp},
    {VK_HOME, 'R', 'r', Restart},
    {0, 'S', 's', FastForward},
    {0, 'P', 'p', Pause},
    {.virtualKey = 0, .character1 = 'M', .character2 = 'm', .action = ToggleMouse, .plainCharacter = true},
};

// Down here only fills the direction's place so that the cursor's step can follow it: left is -1,
// 0 and up is 0, -1.
constexpr KeyRow kEndingKeys[] = {
    {VK_NEWLINE, 0, 0, TitleOrPick},
    {VK_LEFT, 'h', 0, MoveCursor, false, false, SteerDirection::Down, -1, 0},
    {VK_RIGHT, 'l', 0, MoveCursor, false, false, SteerDirection::Down, 1, 0},
    {VK_UP, 'k', 0, MoveCursor, false, false, SteerDirection::Down, 0, -1},
    {VK_DOWN, 'j', 0, MoveCursor, false, false, SteerDirection::Down, 0, 1},
};

constexpr KeyRow kWindowKeys[] = {
    {VK_F11, 0, 0, FullScreen},
    {0, '=', '+', ZoomIn, false, true},
    {0, '-', 0, ZoomOut, false, true},
    {0, '0', 0, ZoomReset, false, true},
};

constexpr KeyRow kReplayKeys[] = {
    {VK_ESC, 0, 0, StopReplay},
    {0, 'P', 'p', PauseReplay},
    {0, 'S', 's', FastForwardReplay},
    {VK_NEWLINE, 0, 0, CloseEndedReplay},
};

}  // namespace

std::span<const KeyRow> phaseKeys(GamePhase phase) {
    switch (phase) {
        case PhaseTitle:
            return kTitleKeys;
        case PhaseLevelIntro:
            return kLevelIntroKeys;
        case PhasePlaying:
            return kPlayKeys;
        case PhaseEnding:
            return kEndingKeys;
    }
    // Reached by a value that is no phase: matchKey finds nothing in an empty span, and onChar
    // passes the key on.
    return {};
}

std::span<const KeyRow> hallKeys() {
    return kHallKeys;
}

std::span<const KeyRow> windowKeys() {
    return kWindowKeys;
}

std::span<const KeyRow> replayKeys() {
    return kReplayKeys;
}

bool KeyRow::admits(USHORT flags, USHORT messageKey) const {
    if (withCtrl && (flags & KC_CTRL) == 0) return false;
    // Shift is left out of the test, so a shifted H still counts as plain.
    return !plainCharacter || (messageKey == 0 && (flags & (KC_CTRL | KC_ALT)) == 0);
}

// Kept: KC_VIRTUALKEY is not looked at, and the keypad's Enter (VK_ENTER) is in no table, as in
// the old game.
const KeyRow* matchKey(std::span<const KeyRow> rows, USHORT virtualKey, USHORT character, bool release) {
    auto eligible = [release](const KeyRow& row) { return !release || row.onRelease; };
    for (const KeyRow& row : rows) {
        // The test against 0 keeps rows without a virtual key out: otherwise a plain p, which
        // comes with virtual key 0, would pick the first such row of the play table, fast forward.
        if (eligible(row) && row.virtualKey != 0 && row.virtualKey == virtualKey) return &row;
    }
    // Unused characters are 0 in the rows, so a key without a character must stop here; on the
    // title it would otherwise match Enter's row and start a game.
    if (character == 0) return nullptr;
    for (const KeyRow& row : rows) {
        if (eligible(row) && (row.character1 == character || row.character2 == character)) return &row;
    }
    return nullptr;
}
