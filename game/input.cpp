// SPDX-License-Identifier: MIT
#include "game/game_window.h"
#include "game/keys.h"
#include "platform/win.h"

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

    if (phase == PhaseTitle && hallShown()) return hallKey(release, character, virtualKey);
    const std::span<const KeyRow> keys = phaseKeys(phase);
    if (phase != PhasePlaying) {
        const KeyRow* row = matchKey(keys, virtualKey, character, release);
        if (row == nullptr || !row->admits(flags, virtualKey)) return KeyPassed;
        actOnKey(*row, true);
        return KeyTaken;
    }
    if (release) {
        const KeyRow* row = matchKey(keys, virtualKey, character & 0xFF, true);
        if (row == nullptr) return KeyPassed;
        if (!paused) actOnKey(*row, false);
        return KeyTaken;
    }
    // Presses merged into one message, and keys already up again, are swallowed.
    if (repeatCount != 1) return KeyTaken;
    if (!keyStillDown(scanCode)) return KeyTaken;
    const KeyRow* row = matchKey(keys, virtualKey, character, false);
    if (row == nullptr || !row->admits(flags, virtualKey)) return KeyPassed;
    // A paused game only resumes, gives up or restarts.
    if (paused && (row->action == KeyAction::Steer || row->action == KeyAction::FastForward)) return KeyTaken;
    actOnKey(*row, true);
    return KeyTaken;
}

void GameWindow::actOnKey(const KeyRow& row, bool pressed) {
    switch (row.action) {
        case KeyAction::StartGame:
            startNewGame();
            break;
        case KeyAction::OpenHall:
            openHall();
            break;
        case KeyAction::CloseHall:
            closeHall();
            break;
        case KeyAction::PickHallUp:
            pickHallRow(hallPick_ - 1);
            break;
        case KeyAction::PickHallDown:
            pickHallRow(hallPick_ + 1);
            break;
        case KeyAction::PlayHallRow:
            playHallRow(hallPick_);
            break;
        case KeyAction::ShareHallRow:
            shareHallRow(hallPick_);
            break;
        case KeyAction::StartLevel:
            startLevel();
            break;
        case KeyAction::Steer:
            steerPaddle(row.direction, pressed);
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
        case KeyAction::ToggleMouse:
            toggleMouse();
            break;
        case KeyAction::FastForward:
            playfield.fastForward();
            redrawScreen(RedrawPass::Sprites);
            redrawScreen(RedrawPass::Rebuild);
            break;
        case KeyAction::TitleOrPick:
            if (!entry.nameEntryActive) {
                showTitle();
            } else {
                pickCharacter();
            }
            break;
        case KeyAction::MoveCursor:
            moveCursor(CursorMove::Step, row.columns, row.rows);
            break;
        default:
            // The window's and the replay's keys are taken before a phase's.
            break;
    }
}

// Kept: PassToDefault, never AnswerZero, so the default window processing sets the pointer, as in
// the old game.
int32_t GameWindow::onMouseMove(MPARAM mp1, MPARAM) {
    if (hallShown()) pickHallRow(hallRowAt(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
    if (phase == PhaseEnding && entry.nameEntryActive)
        moveCursor(CursorMove::ToPointer, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    if (phase == PhasePlaying) steerTowardsPointer();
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
    } else if (phase == PhasePlaying) {
        clickInPlay(static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)));
    } else if (phase == PhaseEnding) {
        if (!entry.nameEntryActive) {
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
