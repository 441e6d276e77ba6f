#include <cstdio>
#include <cstring>

#include "game/game_window.h"
#include "graphics/draw_helpers.h"
#include "platform/gpi.h"
#include "platform/win.h"

namespace {

constexpr int kPaddleSize = 32;
constexpr int kBallSize = 16;
constexpr int kBlockWidth = 32;
constexpr int kBlockHeight = 16;

const char* faceOfLevel(int levelIndex) {
    switch (levelIndex) {
        case 0:
            return "(^_^)/'";
        case 1:
            return "(^o^)";
        case 2:
            return "<(@_@)>";
        case 3:
            return "(T-T)";
        case 4:
            return "(x x)";
        default:
            return "(^_^)/";
    }
}

void blit(HPS target, HPS source, POINTL lowerLeft, POINTL upperRight, POINTL sourceLowerLeft, LONG rop) {
    POINTL points[3] = {lowerLeft, upperRight, sourceLowerLeft};
    GpiBitBlt(target, source, 3, points, rop, BBO_IGNORE);
}

}  // namespace

void GameWindow::copyPlayRect(HPS target, int x1, int x2, int y1, int y2, HPS source) {
    POINTL lowerLeft = {x1 + playAreaLeft, y1 + playAreaBottom};
    blit(target, source, lowerLeft, {x2 + playAreaLeft, y2 + playAreaBottom}, lowerLeft, ROP_SRCCOPY);
}

void GameWindow::blitChip(HPS target, int x, int y, HPS chip, int sx1, int sx2, int sy1, int sy2) {
    POINTL lowerLeft = {x + playAreaLeft, y + playAreaBottom};
    POINTL upperRight = {lowerLeft.x + (sx2 - sx1), lowerLeft.y + (sy2 - sy1)};
    // Image ORed in first, mask ANDed second: the target survives where the mask is white.
    blit(target, chip, lowerLeft, upperRight, {sx1 + chipSize, sy1}, ROP_SRCPAINT);
    blit(target, chip, lowerLeft, upperRight, {sx1, sy1}, ROP_SRCAND);
}

void GameWindow::drawPaddle(int mode) {
    if (mode != 0 && mode != 1) return;
    HPS window = WinGetPS(clientWindow);
    int x = playfield.paddleLeftPx();
    int y = playfield.paddleBottomPx();
    if (mode == 0) {
        copyPlayRect(screenSurface.presentationSpace, x, x + kPaddleSize, y, y + kPaddleSize,
                     backdropSurface.presentationSpace);
        copyPlayRect(window, x, x + kPaddleSize, y, y + kPaddleSize, backdropSurface.presentationSpace);
    } else {
        blitChip(screenSurface.presentationSpace, x, y, chipSurface.presentationSpace, 0, 32, 0, 32);
        copyPlayRect(window, x, x + kPaddleSize, y, y + kPaddleSize, screenSurface.presentationSpace);
    }
    WinReleasePS(window);
}

void GameWindow::drawBall(int mode) {
    if (mode != 0 && mode != 1) return;
    // A parked ball is neither erased nor drawn.
    if (playfield.query(QueryBallMoving) == 0) return;
    int life = 0;
    if (mode == 1) {
        life = playfield.query(QueryBallLife);
        if (life <= 0) return;
    }
    HPS window = WinGetPS(clientWindow);
    int x = playfield.ballLeftPx();
    int y = playfield.ballBottomPx();
    if (mode == 0) {
        copyPlayRect(screenSurface.presentationSpace, x, x + kBallSize, y, y + kBallSize,
                     backdropSurface.presentationSpace);
        copyPlayRect(window, x, x + kBallSize, y, y + kBallSize, backdropSurface.presentationSpace);
    } else {
        if (life == 1) {
            blitChip(screenSurface.presentationSpace, x, y, chipSurface.presentationSpace, 144, 160, 16, 32);
        } else if (life == 2) {
            blitChip(screenSurface.presentationSpace, x, y, chipSurface.presentationSpace, 128, 144, 16, 32);
        }
        copyPlayRect(window, x, x + kBallSize, y, y + kBallSize, screenSurface.presentationSpace);
    }
    WinReleasePS(window);
}

void GameWindow::drawBlocks(int mode) {
    if (mode != 0 && mode != 1) return;
    HPS window = WinGetPS(clientWindow);
    HPS screen = screenSurface.presentationSpace;
    HPS backdrop = backdropSurface.presentationSpace;
    HPS background = backgroundSurface.presentationSpace;
    int count = playfield.query(QueryBlockCount);
    for (int i = 0; i < count; ++i) {
        int life = playfield.blockAttribute(i, 0);
        int x = playfield.blockLeftPx(i);
        int y = playfield.blockBottomPx(i);
        int x2 = x + kBlockWidth;
        int y2 = y + kBlockHeight;
        if (mode == 0) {
            if (life != 0) continue;
            copyPlayRect(screen, x, x2, y, y2, background);
            copyPlayRect(backdrop, x, x2, y, y2, background);
            copyPlayRect(window, x, x2, y, y2, background);
        } else {
            if (life <= 0) continue;
            if (life == 1) {
                blitChip(screen, x, y, chipSurface.presentationSpace, 64, 96, 16, 32);
            } else if (life == 2) {
                blitChip(screen, x, y, chipSurface.presentationSpace, 64, 96, 0, 16);
            }
            copyPlayRect(backdrop, x, x2, y, y2, screen);
            copyPlayRect(window, x, x2, y, y2, screen);
        }
    }
    WinReleasePS(window);
}

void GameWindow::drawPanelLine(HPS target, int line) {
    if (line == -1) {
        drawFrameRect(target, panelLeft - 1, panelBottom - 1, panelLeft + panelWidth + 1,
                      panelBottom + panelHeight + 7, frameLightColour, frameDarkColour);
        return;
    }
    if (line < 0 || line > 3) return;

    char text[256];
    switch (line) {
        case 0:
            std::snprintf(text, sizeof text, "Level %d / %d", levelIndex, levelCount - 1);
            break;
        case 1:
            std::snprintf(text, sizeof text, "%s", faceOfLevel(levelIndex));
            break;
        case 2:
            std::snprintf(text, sizeof text, "Score %d", score);
            break;
        default:
            std::snprintf(text, sizeof text, "Blocks %d / %d", playfield.query(QueryBlocksLeft),
                          playfield.query(QueryBlockCount));
            break;
    }
    int bottom = panelBottom + (3 - line) * panelLineHeight;
    POINTL lowerLeft = {panelLeft, bottom};
    blit(target, backgroundSurface.presentationSpace, lowerLeft,
         {panelLeft + panelWidth, bottom + panelLineHeight}, lowerLeft, ROP_SRCCOPY);
    GpiSetColor(target, CLR_WHITE);
    POINTL baseline = {panelLeft + fontWidth, bottom + panelLineHeight / 2};
    GpiCharStringAt(target, &baseline, static_cast<LONG>(std::strlen(text)), text);
}

void GameWindow::redrawScreen(int mode) {
    if (phase == 0 || phase == 16) return;
    HPS screen = screenSurface.presentationSpace;
    HPS chip = chipSurface.presentationSpace;
    if (mode == 1) {
        drawFrameRect(screen, playAreaLeft - 2, playAreaBottom - 2, playAreaLeft + playAreaWidth + 2,
                      playAreaBottom + playAreaHeight + 2, frameLightColour, frameDarkColour);
        screenSurface.copyFrom(playAreaLeft, playAreaBottom, backgroundSurface.presentationSpace,
                               playAreaLeft, playAreaBottom, playAreaWidth, playAreaHeight);
        int count = playfield.query(QueryBlockCount);
        for (int i = 0; i < count; ++i) {
            int life = playfield.blockAttribute(i, 0);
            if (life == 1) {
                blitChip(screen, playfield.blockLeftPx(i), playfield.blockBottomPx(i), chip, 64, 96, 16, 32);
            } else if (life == 2) {
                blitChip(screen, playfield.blockLeftPx(i), playfield.blockBottomPx(i), chip, 64, 96, 0, 16);
            }
        }
        for (int line = -1; line <= 3; ++line) drawPanelLine(screen, line);
        backdropSurface.copyFrom(0, 0, screen, 0, 0, screenWidth, screenHeight);
        showScreen(screen);
    } else if (mode == 0) {
        int paddleX = playfield.paddleLeftPx();
        int paddleY = playfield.paddleBottomPx();
        blitChip(screen, paddleX, paddleY, chip, 0, 32, 0, 32);
        bool ballMoving = playfield.query(QueryBallMoving) != 0;
        int ballX = playfield.ballLeftPx();
        int ballY = playfield.ballBottomPx();
        if (ballMoving) blitChip(screen, ballX, ballY, chip, 128, 144, 16, 32);
        for (int line = -1; line <= 3; ++line) drawPanelLine(screen, line);
        showScreen(screen);
        // The window keeps the sprites; the back buffer is left without them.
        HPS backdrop = backdropSurface.presentationSpace;
        if (ballMoving) copyPlayRect(screen, ballX, ballX + kBallSize, ballY, ballY + kBallSize, backdrop);
        copyPlayRect(screen, paddleX, paddleX + kPaddleSize, paddleY, paddleY + kPaddleSize, backdrop);
    }
}

void GameWindow::showScreen(HPS source) {
    HPS window = WinGetPS(clientWindow);
    blit(window, source, {0, 0}, {screenWidth, screenHeight}, {0, 0}, ROP_SRCCOPY);
    WinReleasePS(window);
}
