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
    SteerDirection direction;  // Steer only
    int columns;               // Cursor only: the cursor's steps
    int rows;
};

constexpr SteerDirection kNoDirection = SteerDirection::Down;

constexpr KeyRow kPlayPressRows[] = {
    {VK_LEFT, ',', 'h', KeyAction::Steer, SteerDirection::Left, 0, 0},
    {VK_RIGHT, '.', 'l', KeyAction::Steer, SteerDirection::Right, 0, 0},
    {VK_UP, 'a', 'k', KeyAction::Steer, SteerDirection::Up, 0, 0},
    {VK_DOWN, 'z', 'j', KeyAction::Steer, SteerDirection::Down, 0, 0},
    {VK_NEWLINE, ' ', 0, KeyAction::Steer, SteerDirection::Launch, 0, 0},
    {VK_ESC, 'Q', 'q', KeyAction::GiveUp, kNoDirection, 0, 0},
    {VK_HOME, 'R', 'r', KeyAction::Restart, kNoDirection, 0, 0},
    {0, 'S', 's', KeyAction::FastForward, kNoDirection, 0, 0},
    {0, 'P', 'p', KeyAction::Pause, kNoDirection, 0, 0},
};

// Releases steer only: the first five rows. Kept: the release of space or Enter goes to the model
// too, which launches on a release as on a press, as the old game's did.
constexpr int kPlayReleaseRowCount = 5;

constexpr KeyRow kEndingRows[] = {
    {VK_NEWLINE, 0, 0, KeyAction::Enter, kNoDirection, 0, 0},
    {VK_LEFT, 'h', 0, KeyAction::Cursor, kNoDirection, -1, 0},
    {VK_RIGHT, 'l', 0, KeyAction::Cursor, kNoDirection, 1, 0},
    {VK_UP, 'k', 0, KeyAction::Cursor, kNoDirection, 0, -1},
    {VK_DOWN, 'j', 0, KeyAction::Cursor, kNoDirection, 0, 1},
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
        return KeyTaken;
    }

    switch (phase) {
        case PhaseTitle:
            if (hallShown()) return hallKey(release, character, virtualKey);
            if (!release && virtualKey == 0 && (flags & (KC_CTRL | KC_ALT)) == 0 &&
                (character == 'h' || character == 'H')) {
                openHall();
                return KeyTaken;
            }
            if (release || virtualKey != VK_NEWLINE) return KeyPassed;
            startNewGame();
            return KeyTaken;
        case PhaseLevelIntro:
            if (release || virtualKey != VK_NEWLINE) return KeyPassed;
            startLevel();
            return KeyTaken;
        case PhasePlaying: {
            if (release) {
                const KeyRow* row =
                    matchRow(kPlayPressRows, kPlayReleaseRowCount, virtualKey, character & 0xFF);
                if (row == nullptr) return KeyPassed;
                if (!paused) steerPaddle(row->direction, false);
                return KeyTaken;
            }
            // Presses merged into one message, and keys already up again, are swallowed.
            if (repeatCount != 1) return KeyTaken;
            if (!keyStillDown(scanCode)) return KeyTaken;
            const KeyRow* row = matchRow(kPlayPressRows, virtualKey, character);
            if (row == nullptr) return KeyPassed;
            // A paused game only resumes, gives up or restarts.
            if (paused && (row->action == KeyAction::Steer || row->action == KeyAction::FastForward))
                return KeyTaken;
            switch (row->action) {
                case KeyAction::Steer:
                    steerPaddle(row->direction, true);
                    break;
                case KeyAction::Pause:
                    if (paused) {
                        resumePlay();
                    } else {
                        pausePlay();
                    }
                    break;
                case KeyAction::GiveUp:
                    gameCommand(GameCommand::GiveUp);
                    break;
                case KeyAction::Restart:
                    gameCommand(GameCommand::Restart);
                    break;
                case KeyAction::FastForward:
                    playfield.fastForward();
                    redrawScreen(RedrawPass::Sprites);
                    redrawScreen(RedrawPass::Rebuild);
                    break;
                case KeyAction::Enter:
                case KeyAction::Cursor:
                    // Actions of the ending's table only.
                    break;
            }
            return KeyTaken;
        }
        case PhaseEnding: {
            if (release) return KeyPassed;
            const KeyRow* row = matchRow(kEndingRows, virtualKey, character);
            if (row == nullptr) return KeyPassed;
            if (row->action == KeyAction::Enter) {
                if (!nameEntryActive) {
                    showTitle();
                } else {
                    pickCharacter();
                }
            } else {
                moveCursor(CursorMove::Step, row->columns, row->rows);
            }
            return KeyTaken;
        }
        default:
            return KeyPassed;
    }
}

// Kept: PassToDefault, never AnswerZero, so the default window processing sets the pointer, as in
// the old game.
int32_t GameWindow::onMouseMove(MPARAM mp1, MPARAM) {
    if (hallShown()) pickHallRow(hallRowAt(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
    if (phase == PhaseEnding && nameEntryActive)
        moveCursor(CursorMove::ToPointer, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    return PassToDefault;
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
        if (!nameEntryActive) {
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

// Kept: the old game's two commands (give up, restart) and its constant answer.
int GameWindow::gameCommand(GameCommand command) {
    switch (command) {
        case GameCommand::GiveUp:
            resumePlay();
            showHighScore();
            break;
        case GameCommand::Restart:
            resumePlay();
            startNewGame();
            break;
    }
    return 1;
}

void GameWindow::steerPaddle(SteerDirection direction, bool pressed) {
    static constexpr int kCommands[] = {CommandDown, CommandLeft, CommandRight, CommandUp, CommandLaunch};
    const int index = static_cast<int>(direction);
    if (phase != PhasePlaying || index < 0 || index > 4) return;
    if (direction != SteerDirection::Launch) {
        const int bit = 1 << index;
        heldSteering = pressed ? heldSteering | bit : heldSteering & ~bit;
    }
    playfield.controlPaddle(pressed ? ActionPress : ActionRelease, kCommands[index]);
}

int32_t GameWindow::onSetFocus(MPARAM, MPARAM mp2) {
    const bool lost = SHORT1FROMMP(mp2) == FALSE;
    if (lost && phase == PhasePlaying && autoPause != 0 && !paused) {
        pausePlay();
        recorder.notePause(true);
    }
    return 0;
}
