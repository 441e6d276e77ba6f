// SPDX-License-Identifier: MIT
// The keys: one table for each phase, one for the window at any time and one for a replay. The
// game's input, the replay player and the test that holds the documents to them read these.
#pragma once

#include <span>

#include "game/game_window.h"
#include "platform/os2def.h"

enum class KeyAction {
    StartGame,  // title
    OpenHall,
    CloseHall,  // the hall of fame over the title
    PickHallUp,
    PickHallDown,
    PlayHallRow,
    ShareHallRow,
    StartLevel,  // level intro
    Steer,       // play
    GiveUp,
    Restart,
    FastForward,
    Pause,
    ToggleMouse,
    TitleOrPick,  // ending: back to the title, or the name entry's pick
    MoveCursor,
    FullScreen,  // the window, in any phase
    ZoomIn,
    ZoomOut,
    ZoomReset,
    StopReplay,  // a replay's own
    PauseReplay,
    FastForwardReplay,
    CloseEndedReplay,  // at its end, as the ending picture's "Press Enter" says
};

// One row of a key table: a virtual key (0: none) and up to two characters (0: none).
struct KeyRow {
    USHORT virtualKey;
    USHORT character1;
    USHORT character2;
    KeyAction action;
    // The key's release acts too (a steering key lets its direction go); other rows act on the
    // press only.
    bool onRelease = false;
    // Acts only with Ctrl held.
    bool withCtrl = false;
    SteerDirection direction = SteerDirection::Down;  // Steer only
    int columns = 0;                                  // MoveCursor only: the cursor's step
    int rows = 0;
    // Acts only as a plain character: no virtual key, neither Ctrl nor Alt.
    bool plainCharacter = false;

    // Whether the message's virtual key (messageKey) and Ctrl and Alt let the row act.
    bool admits(USHORT flags, USHORT messageKey) const;
};

// The keys of a phase; none for a value that is no phase.
std::span<const KeyRow> phaseKeys(GamePhase phase);
// The keys while the hall of fame is shown over the title: every other key is taken too.
std::span<const KeyRow> hallKeys();
// The zoom and full-screen keys, taken before the phase's own.
std::span<const KeyRow> windowKeys();
// What live keys do while a replay plays.
std::span<const KeyRow> replayKeys();

// The row a key picks: the virtual key decides first; only when no row has it does the
// character. A release looks at the rows that act on release only.
const KeyRow* matchKey(std::span<const KeyRow> rows, USHORT virtualKey, USHORT character, bool release);
