// SPDX-License-Identifier: MIT
// Where the game window meets its recorder and its replay player.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_window.h"
#include "platform/win.h"

// Sorts window messages between the game, the replay player and the recorder, and gives the game
// its outside inputs from the matching source. An active player decides which messages pass,
// answers for the keyboard and supplies the recorded high score; in live play the system answers,
// and a running recording gets each tick with the game state or each message with its key state. A
// false return means the handler must not run, and *result then holds the answer. The last two
// methods place a replaying window next to the game's.
bool GameWindow::admit(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result) {
    // The notice's timer is no tick: neither recorded nor replayed nor stepping the game.
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == noticeTimerId) {
        endNotice();
        *result = nullptr;
        return false;
    }
    // The share's clock reaches neither the game, a recording nor a replay.
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == HallScreen::shareTimerId) {
        hallScreen.pollShare();
        *result = nullptr;
        return false;
    }
    if (player.active()) return player.admit(msg, mp1, mp2, result);
    if (!recorder.recording()) return true;
    if (msg == WM_TIMER) {
        // The game's tick only: the hall's watch of its replay is no part of the game.
        if (SHORT1FROMMP(mp1) != HallScreen::replayWatchTimerId) recorder.tick(replayState());
    } else {
        // Nothing runs between this read and the handler's own.
        const bool keyDown =
            msg == WM_CHAR && (WinGetPhysKeyState(HWND_DESKTOP, CHAR4FROMMP(mp1)) & 0x8000) != 0;
        recorder.message(msg, mp1, mp2, keyDown);
    }
    return true;
}

replay::GameState GameWindow::replayState() const {
    return {levelIndex, score, playfield.ball.x, playfield.ball.y, playfield.paddle.x, playfield.paddle.y};
}

// During a replay the real keyboard must not steer, so the player answers and scanCode goes
// unused. Live, bit 0x8000 of the physical key state tells that the key is down.
bool GameWindow::keyStillDown(int scanCode) {
    if (player.active()) return player.keyDown();
    return (WinGetPhysKeyState(HWND_DESKTOP, scanCode) & 0x8000) != 0;
}

void GameWindow::replayGameStarted() {
    if (player.active()) {
        player.gameStarted();
    } else {
        recorder.gameStarted();
    }
}

// Live, the caller's values are only read into the recorded ending and profileOpened comes back
// unchanged. In a replay, holder and *best are overwritten with the recorded ones, unless the
// recording disagrees on checkHighScore: then both stay as they were.
bool GameWindow::replayHighScore(bool checkHighScore, bool profileOpened, char* holder, int holderSize,
                                 int* best) {
    if (player.active()) {
        player.endingReached(checkHighScore);
        const replay::Ending& recorded = player.ending();
        if (recorded.checkedHighScore != checkHighScore) return profileOpened;
        std::memset(holder, 0, holderSize);
        // Copying one byte less than the zeroed buffer keeps the last byte zero, so a longer name
        // is cut but still terminated; holderSize must be at least 1.
        std::strncpy(holder, recorded.storedHolder.c_str(), holderSize - 1);
        *best = recorded.storedBest;
        return recorded.profileOpened;
    }
    replay::Ending ending;
    ending.score = score;
    ending.level = levelIndex;
    ending.checkedHighScore = checkHighScore;
    ending.profileOpened = profileOpened;
    ending.storedBest = *best;
    ending.storedHolder = holder;
    recorder.gameEnded(ending);
    return profileOpened;
}

// Tries the right side, then the left, then an overlap shifted by offset. For a game at x 100 to
// 740 with top 600, a 656 x 400 window on a 1024 wide screen gets x 748, which overflows, then
// -564, and ends at (148, 152).
POINTL GameWindow::placeBeside(const RECTL& game, LONG width, LONG height, LONG screenWidth,
                               LONG screenHeight) {
    constexpr LONG gap = 8;
    constexpr LONG offset = 48;
    POINTL at{game.xRight + gap, game.yTop - height};
    if (at.x + width > screenWidth) at.x = game.xLeft - gap - width;
    if (at.x < 0) at = {game.xLeft + offset, game.yTop - offset - height};
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // window wider than the screen lands at 0.
    at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, screenWidth - width));
    at.y = std::clamp<LONG>(at.y, 0, std::max<LONG>(0, screenHeight - height));
    return at;
}

void GameWindow::standBesideTheGame() {
    const char* beside = std::getenv(besideVariable);
    RECTL game{};
    if (!player.active() || beside == nullptr ||
        std::sscanf(beside, "%d %d %d %d", &game.xLeft, &game.yBottom, &game.xRight, &game.yTop) != 4)
        return;
    RECTL own{};
    if (!WinQueryWindowScreenRect(frameWindow, &own)) return;
    const POINTL at =
        placeBeside(game, own.xRight - own.xLeft, own.yTop - own.yBottom,
                    WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    WinSetWindowPos(frameWindow, NULLHANDLE, at.x, at.y, 0, 0, SWP_MOVE);
}
