// SPDX-License-Identifier: MIT
#include "game/game_window.h"
#include "graphics/draw_helpers.h"
#include "platform/dos.h"
#include "platform/win.h"

void GameWindow::startNewGame() {
    hallScreen.close();
    replayGameStarted();
    levelIndex = 0;
    score = 0;
    fillScreen();
    WinStartTimer(anchorBlock, clientWindow, 1, layout::tickMilliseconds);
    showLevelIntro(false);
}

// Kept: but for the hall's watch of its replay, the timer id is not looked at (every other
// WM_TIMER of the client is a tick), and the default window processing sees the message too, as
// in the old game.
OneOrDefault GameWindow::onTimer(MPARAM mp1, MPARAM) {
    if (SHORT1FROMMP(mp1) == HallScreen::replayWatchTimerId) {
        hallScreen.watchReplay();
        return OneOrDefault::Default;
    }
    if (phase != PhasePlaying || paused) return OneOrDefault::Default;

    drawBall(DrawMode::Erase);
    drawPaddle(DrawMode::Erase);
    int hits[4];
    for (int& hit : hits) hit = playfield.step();
    // A ball that has touched the bottom since its last paddle contact scores less.
    int points = playfield.query(QueryBallLife) == 1 ? 2 : 5;
    bool anyHit = false;
    for (int hit : hits) {
        if (hit != -1) anyHit = true;
        if (hit < 0) continue;
        drawBlocks(DrawMode::Erase);
        drawBlocks(DrawMode::Draw);
        score += points;
    }
    drawPaddle(DrawMode::Draw);
    drawBall(DrawMode::Draw);

    HPS window = WinGetPS(clientWindow);
    selectFont(window, layout::fontFace, layout::fontHeight, layout::fontWidth);
    if (anyHit) {
        if (soundOn != 0) DosBeep(1760, 20);
        drawPanelLine(window, PanelLine::Blocks);
        drawPanelLine(window, PanelLine::Score);
        // Into the back buffer too: a repaint (a pause, F11, a closed box) copies it, and the old
        // game's panel then went back to the values of the level's start.
        drawPanelLine(screenSurface.presentationSpace, PanelLine::Blocks);
        drawPanelLine(screenSurface.presentationSpace, PanelLine::Score);
    }
    selectFont(window, layout::fontFace, layout::fontHeight, layout::fontWidth);
    WinReleasePS(window);

    if (playfield.query(QueryBlocksLeft) <= 0) showLevelIntro(true);
    if (playfield.query(QueryBallsLeft) <= 0) {
        // Kept: 99 ms, not 100, the old game's length.
        if (soundOn != 0) DosBeep(440, 99);
        showEnding(true);
    }
    // The paddle has moved: the pointer steers it again for the next tick.
    if (phase == PhasePlaying) steerTowardsPointer();
    return OneOrDefault::Default;
}
