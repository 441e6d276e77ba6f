// SPDX-License-Identifier: MIT
#include "game/game_window.h"
#include "platform/win.h"

namespace {

enum class KeyAction { Steer, GiveUp, Restart, FastForward, Pause, Enter, Cursor };

// One row of a phase's key table: a virtual key (0: none) and up to two characters (0: none).
struct KeyRow {
    USHORT virtualKey;
    USHORT character1;
    USHORT character2;
    KeyAction action;
    int a;  // steering direction, or the cursor's column step
    int b;  // the cursor's row step
};

constexpr KeyRow kPlayPressRows[] = {
    {VK_LEFT, ',', 'h', KeyAction::Steer, 1, 0},   {VK_RIGHT, '.', 'l', KeyAction::Steer, 2, 0},
    {VK_UP, 'a', 'k', KeyAction::Steer, 3, 0},     {VK_DOWN, 'z', 'j', KeyAction::Steer, 0, 0},
    {VK_NEWLINE, ' ', 0, KeyAction::Steer, 4, 0},  {VK_ESC, 'Q', 'q', KeyAction::GiveUp, 0, 0},
    {VK_HOME, 'R', 'r', KeyAction::Restart, 0, 0}, {0, 'S', 's', KeyAction::FastForward, 0, 0},
    {0, 'P', 'p', KeyAction::Pause, 0, 0},
};

// Releases steer only: the first five rows. Kept: the release of space or Enter goes to the model
// too, which launches on a release as on a press, as the old game's did.
constexpr int kPlayReleaseRowCount = 5;

constexpr KeyRow kEndingRows[] = {
    {VK_NEWLINE, 0, 0, KeyAction::Enter, 0, 0},  {VK_LEFT, 'h', 0, KeyAction::Cursor, -1, 0},
    {VK_RIGHT, 'l', 0, KeyAction::Cursor, 1, 0}, {VK_UP, 'k', 0, KeyAction::Cursor, 0, -1},
    {VK_DOWN, 'j', 0, KeyAction::Cursor, 0, 1},
};

// The virtual key decides first; only when no row has it does the character. Kept: KC_VIRTUALKEY
// is not looked at, and the keypad's Enter (VK_ENTER) is in no table, as in the old game.
const KeyRow* matchRow(const KeyRow* rows, int count, USHORT virtualKey, USHORT character) {
    for (int i = 0; i < count; ++i) {
        if (rows[i].virtualKey != 0 && rows[i].virtualKey == virtualKey) return &rows[i];
    }
    if (character == 0) return nullptr;
    for (int i = 0; i < count; ++i) {
        if (rows[i].character1 == character || rows[i].character2 == character) return &rows[i];
    }
    return nullptr;
}

template <int N>
const KeyRow* matchRow(const KeyRow (&rows)[N], USHORT virtualKey, USHORT character) {
    return matchRow(rows, N, virtualKey, character);
}

}  // namespace

int32_t GameWindow::onChar(MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    const int repeatCount = CHAR3FROMMP(mp1);
    const int scanCode = CHAR4FROMMP(mp1);
    const USHORT character = SHORT1FROMMP(mp2);
    const USHORT virtualKey = SHORT2FROMMP(mp2);
    const bool release = (flags & KC_KEYUP) != 0;
    const ZoomStep zoomStep = zoomStepOf(flags, character, virtualKey);
    if (!release && zoomStep != ZoomStep::None) {
        // A replay's picture is the same at any zoom: the recorded keys are taken and do nothing.
        if (!player.active()) zoom(zoomStep, true);
        return -1;
    }

    switch (phase) {
        case PhaseTitle:
            if (hallShown()) return hallKey(release, character, virtualKey);
            if (!release && virtualKey == 0 && (flags & (KC_CTRL | KC_ALT)) == 0 &&
                (character == 'h' || character == 'H')) {
                openHall();
                return -1;
            }
            if (release || virtualKey != VK_NEWLINE) return 0;
            startNewGame();
            return -1;
        case PhaseLevelIntro:
            if (release || virtualKey != VK_NEWLINE) return 0;
            startLevel();
            return -1;
        case PhasePlaying: {
            if (release) {
                const KeyRow* row =
                    matchRow(kPlayPressRows, kPlayReleaseRowCount, virtualKey, character & 0xFF);
                if (row == nullptr) return 0;
                if (!paused) steerPaddle(row->a, 0);
                return -1;
            }
            // Presses merged into one message, and keys already up again, are swallowed.
            if (repeatCount != 1) return -1;
            if (!keyStillDown(scanCode)) return -1;
            const KeyRow* row = matchRow(kPlayPressRows, virtualKey, character);
            if (row == nullptr) return 0;
            // A paused game only resumes, gives up or restarts.
            if (paused && (row->action == KeyAction::Steer || row->action == KeyAction::FastForward))
                return -1;
            switch (row->action) {
                case KeyAction::Steer:
                    steerPaddle(row->a, 1);
                    break;
                case KeyAction::Pause:
                    if (paused) {
                        resumePlay();
                    } else {
                        pausePlay();
                    }
                    break;
                case KeyAction::GiveUp:
                    gameCommand(0);
                    break;
                case KeyAction::Restart:
                    gameCommand(1);
                    break;
                case KeyAction::FastForward:
                    playfield.fastForward();
                    redrawScreen(0);
                    redrawScreen(1);
                    break;
                case KeyAction::Enter:
                case KeyAction::Cursor:
                    // Actions of the ending's table only.
                    break;
            }
            return -1;
        }
        case PhaseEnding: {
            if (release) return 0;
            const KeyRow* row = matchRow(kEndingRows, virtualKey, character);
            if (row == nullptr) return 0;
            if (row->action == KeyAction::Enter) {
                if (nameEntryActive == 0) {
                    showTitle();
                } else {
                    pickCharacter();
                }
            } else {
                moveCursor(1, row->a, row->b);
            }
            return -1;
        }
        default:
            return 0;
    }
}

// Kept: -1, never 0, so the default window processing sets the pointer, as in the old game.
int32_t GameWindow::onMouseMove(MPARAM mp1, MPARAM) {
    if (hallShown()) pickHallRow(hallRowAt(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
    if (phase == PhaseEnding && nameEntryActive != 0) moveCursor(0, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    return -1;
}

int32_t GameWindow::onButton1Down(MPARAM mp1, MPARAM) {
    if (hallShown()) {
        const int row = hallRowAt(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        pickHallRow(row);
        playHallRow(row);
        return 0;
    }
    if (phase == PhaseTitle) {
        startNewGame();
    } else if (phase == PhaseEnding) {
        if (nameEntryActive == 0) {
            showTitle();
        } else {
            pickCharacter();
        }
    }
    return 0;
}

// A double click counts as one more click. Kept: like the press, it answers 0 and then reaches the
// default window processing.
int32_t GameWindow::onButton1DblClk(MPARAM mp1, MPARAM mp2) {
    // On the hall the first click has started the replay already.
    if (hallShown()) return 0;
    return onButton1Down(mp1, mp2);
}

// Kept: the old game's command numbers (0 give up, 1 restart) and its constant answer.
int GameWindow::gameCommand(int command) {
    if (command == 0 || command == 1) resumePlay();
    if (command == 0) {
        showHighScore();
    } else if (command == 1) {
        startNewGame();
    }
    return 1;
}

void GameWindow::steerPaddle(int direction, int pressed) {
    static constexpr int kCommands[] = {CommandDown, CommandLeft, CommandRight, CommandUp, CommandLaunch};
    if (phase != PhasePlaying || direction < 0 || direction > 4) return;
    if (direction < 4) {
        const int bit = 1 << direction;
        heldSteering = pressed != 0 ? heldSteering | bit : heldSteering & ~bit;
    }
    playfield.controlPaddle(pressed != 0 ? ActionPress : ActionRelease, kCommands[direction]);
}

int32_t GameWindow::onSetFocus(MPARAM, MPARAM mp2) {
    const bool lost = SHORT1FROMMP(mp2) == FALSE;
    if (lost && phase == PhasePlaying && autoPause != 0 && !paused) {
        pausePlay();
        recorder.notePause(true);
    }
    return 0;
}
