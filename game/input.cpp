// SPDX-License-Identifier: MIT
#include "game/game_window.h"
#include "game/keys.h"
#include "platform/win.h"

// Turns key and mouse messages into play. A key goes to the window's zoom keys, then to the hall
// of fame while it covers the title, then to the current phase's table. The hall takes whatever
// reaches it, so F11 and Ctrl with + work there only by coming first. The row found goes to
// actOnKey; a key without a fitting row is Passed. Mouse messages likewise ask the hall before the
// phase. Keys and pointer steer the same playfield and share heldSteering, the bits of the
// directions now held.
KeyResult GameWindow::onChar(MPARAM mp1, MPARAM mp2) {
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
        return KeyResult::Taken;
    }

    if (phase == PhaseTitle && hallScreen.shown()) {
        hallScreen.key(release, character, virtualKey);
        return KeyResult::Taken;
    }
    const std::span<const KeyRow> keys = phaseKeys(phase);
    if (phase != PhasePlaying) {
        const KeyRow* row = matchKey(keys, virtualKey, character, release);
        if (row == nullptr || !row->admits(flags, virtualKey)) return KeyResult::Passed;
        actOnKey(*row, true);
        return KeyResult::Taken;
    }
    if (release) {
        // Only the steering rows act on release; the release of P or Q, say, is Passed. admits is
        // not asked, since those rows set no condition on Ctrl or Alt.
        const KeyRow* row = matchKey(keys, virtualKey, character & 0xFF, true);
        if (row == nullptr) return KeyResult::Passed;
        // pausePlay has already let the held directions go, so a release during a pause is taken
        // but not sent on.
        if (!paused) actOnKey(*row, false);
        return KeyResult::Taken;
    }
    // Presses merged into one message, and keys already up again, are swallowed.
    if (repeatCount != 1) return KeyResult::Taken;
    if (!keyStillDown(scanCode)) return KeyResult::Taken;
    const KeyRow* row = matchKey(keys, virtualKey, character, false);
    if (row == nullptr || !row->admits(flags, virtualKey)) return KeyResult::Passed;
    // A paused game only resumes, gives up or restarts.
    if (paused && (row->action == KeyAction::Steer || row->action == KeyAction::FastForward))
        return KeyResult::Taken;
    actOnKey(*row, true);
    return KeyResult::Taken;
}

void GameWindow::actOnKey(const KeyRow& row, bool pressed) {
    switch (row.action) {
        case KeyAction::StartGame:
            startNewGame();
            break;
        case KeyAction::OpenHall:
            // Shown over the title screen only.
            if (phase == PhaseTitle) {
                hallScreen.setProfile(settings.profileName.get());
                hallScreen.open(anchorBlock, clientWindow,
                                recorder.hallFolder.empty() ? hall::defaultFolder() : recorder.hallFolder);
            }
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
            // The window's, the hall's and the replay's keys are taken before a phase's.
            break;
    }
}

// Kept: PassToDefault, never AnswerZero, so the default window processing sets the pointer, as in
// the old game.
ZeroOrDefault GameWindow::onMouseMove(MPARAM mp1, MPARAM) {
    // Off the hall's lines rowAt gives -1, which pick ignores, so the last game pointed at stays
    // picked.
    if (hallScreen.shown()) hallScreen.pick(hallScreen.rowAt(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
    if (phase == PhaseEnding && entry.nameEntryActive)
        moveCursor(CursorMove::ToPointer, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    if (phase == PhasePlaying) steerTowardsPointer();
    return ZeroOrDefault::PassToDefault;
}

void GameWindow::onButton1Down(MPARAM mp1, MPARAM) {
    // The hall lies over the title, so it must be asked first, or a click on one of its games
    // would start a new game.
    if (hallScreen.shown()) {
        const int row = hallScreen.rowAt(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        hallScreen.pick(row);
        hallScreen.play(row);
        return;
    }
    if (phase == PhaseTitle) {
        startNewGame();
    } else if (phase == PhasePlaying) {
        // Each half of mp1 arrives unsigned; as SHORT, a point one pel left of the client is -1
        // and not 65535.
        if (pointerSteers())
            pointerSteering.click(static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                  static_cast<SHORT>(SHORT2FROMMP(mp1)), playfield);
    } else if (phase == PhaseEnding) {
        if (!entry.nameEntryActive) {
            showTitle();
        } else {
            pickCharacter();
        }
    }
}

// Kept: a double click counts as one more click, as in the old game.
void GameWindow::onButton1DblClk(MPARAM mp1, MPARAM mp2) {
    // On the hall the first click has started the replay already.
    if (hallScreen.shown()) return;
    onButton1Down(mp1, mp2);
}

void GameWindow::gameCommand(GameCommand command) {
    switch (command) {
        case GameCommand::GiveUp:
            // A paused game can be given up or restarted, so the pause ends first, taking its flag
            // and its band with it. resumePlay does nothing when no pause is on.
            resumePlay();
            showHighScore();
            break;
        case GameCommand::Restart:
            resumePlay();
            startNewGame();
            break;
    }
}

// direction is the index into kCommands, so the table must stay in the enum's order. The first
// four each own a bit of heldSteering: with bits 1 and 2 held the value is 6, and the release of
// bit 1 leaves 4. pausePlay reads these bits to release what is held; a launch leaves none.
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

bool GameWindow::pointerSteers() const {
    return pointerSteering.enabled() && phase == PhasePlaying && !paused && !player.active();
}

void GameWindow::steerTowardsPointer() {
    if (!pointerSteers()) return;
    POINTL at{};
    const bool overClient = WinQueryClientPointer(clientWindow, &at);
    // Off the client, follow is told so by a null position rather than given a point that could be
    // taken for a real one.
    pointerSteering.follow(overClient ? &at : nullptr, playfield, heldSteering);
}

void GameWindow::toggleMouse() {
    // A replay reads the recorded M and changes nothing.
    if (player.active()) return;
    // letGo comes before the switch flips, while steering still counts as on, and runs only when
    // it is being turned off.
    if (pointerSteering.enabled()) pointerSteering.letGo(phase == PhasePlaying, heldSteering);
    pointerSteering.setEnabled(!pointerSteering.enabled());
    storeSetting("mouse", pointerSteering.enabled() ? 1 : 0);
    checkOptionItems();
    flashNotice(pointerSteering.enabled() ? "Mouse steering: on" : "Mouse steering: off");
    steerTowardsPointer();
}

void GameWindow::onSetFocus(MPARAM, MPARAM mp2) {
    const bool lost = SHORT1FROMMP(mp2) == FALSE;
    // Without the test of paused, pausePlay would do nothing but notePause would still note a
    // second pause. Getting the focus back does not resume: the player does that with P.
    if (lost && phase == PhasePlaying && autoPause != 0 && !paused) {
        pausePlay();
        recorder.notePause(true);
    }
}
