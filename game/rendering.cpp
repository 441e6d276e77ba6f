// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "game/game_window.h"
#include "graphics/draw_helpers.h"
#include "platform/gpi.h"
#include "platform/win.h"

namespace {

// A mask cell of the chip sheet in sheet pels, ranges half-open; its image cell lies one chip size
// to its right. The cells sit in steps of the chip size, so they follow it.
struct ChipCell {
    // The first edge belongs to the cell and the second does not, so the size is a plain
    // difference: x1 = 64 and x2 = 96 is a cell 32 pels wide.
    int x1, x2, y1, y2;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
};

// A whole chip.
ChipCell paddleCell(int chip) {
    // With a chip of 32 the mask covers x 0 to 32, and blitChip takes the image from x 32 to 64.
    return {0, chip, 0, chip};
}

// The upper half of a chip with one hit left (life 1), the lower half with two.
ChipCell blockCell(int chip, int life) {
    // A life other than 1 gets the lower half, so the caller must sort out other values first, as
    // blitBlock does. With a chip of 32, life 1 is x 64 to 96, y 16 to 32, and life 2 is the same
    // x at y 0 to 16. Both have the same size, so drawBlocks can measure with either.
    const int half = chip / 2;
    return life == 1 ? ChipCell{2 * chip, 3 * chip, half, chip} : ChipCell{2 * chip, 3 * chip, 0, half};
}

// Half a chip square, in the upper half of a chip: life 2 on the left, life 1 beside it.
ChipCell ballCell(int chip, int life) {
    const int half = chip / 2;
    // With a chip of 32 the life 2 mask starts at x 128 and the life 1 mask at x 144, each 16
    // wide. Their images lie 32 further right, at 160 and 176, so the four halves do not overlap.
    const int x1 = 4 * chip + (life == 1 ? half : 0);
    return {x1, x1 + half, half, chip};
}

// An index outside 0 to 4, a negative one included, takes the default face. The results are string
// literals, so the pointer stays valid and the caller frees nothing.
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

// Three points make GpiBitBlt copy without scaling: the target rectangle gives the size, and the
// source needs just its lower left corner.
void blit(HPS target, HPS source, POINTL lowerLeft, POINTL upperRight, POINTL sourceLowerLeft, LONG rop) {
    POINTL points[3] = {lowerLeft, upperRight, sourceLowerLeft};
    GpiBitBlt(target, source, 3, points, rop, BBO_IGNORE);
}

// Here x and y count from the play area's corner, since blitChip adds the play area's offset; the
// cell's edges are sheet pels and get no offset.
void blitCell(GameWindow& game, HPS chip, HPS target, int x, int y, ChipCell cell) {
    game.blitChip(target, x, y, chip, cell.x1, cell.x2, cell.y1, cell.y2);
}

}  // namespace

// Takes play area coordinates. The same corner serves as source and target, which works because
// the surfaces and the window share one layout: a pel has the same position on each of them.
void GameWindow::copyPlayRect(HPS target, int x1, int x2, int y1, int y2, HPS source) {
    POINTL lowerLeft = {x1 + layout::playAreaLeft, y1 + layout::playAreaBottom};
    blit(target, source, lowerLeft, {x2 + layout::playAreaLeft, y2 + layout::playAreaBottom}, lowerLeft,
         ROP_SRCCOPY);
}

// Draws a cell with its background left transparent, in two passes over the same target rectangle.
// The caller gives the mask's edges; the image is found one chip size to the right.
void GameWindow::blitChip(HPS target, int x, int y, HPS chip, int sx1, int sx2, int sy1, int sy2) {
    POINTL lowerLeft = {x + layout::playAreaLeft, y + layout::playAreaBottom};
    POINTL upperRight = {lowerLeft.x + (sx2 - sx1), lowerLeft.y + (sy2 - sy1)};
    // Image ORed in first, mask ANDed second: the target survives where the mask is white.
    blit(target, chip, lowerLeft, upperRight, {sx1 + layout::chipSize, sy1}, ROP_SRCPAINT);
    // The order matters: where the mask is black this pass clears the pel, whatever the first one
    // put there. Run the other way round, the image's bits would remain in those places.
    blit(target, chip, lowerLeft, upperRight, {sx1, sy1}, ROP_SRCAND);
}

// Works at the paddle's present position in the playfield. To move the paddle, erase before the
// position changes and draw afterwards; otherwise the old picture stays where it was. Other modes
// return before WinGetPS, so no presentation space is left unreleased.
void GameWindow::drawPaddle(DrawMode mode) {
    if (mode != DrawMode::Erase && mode != DrawMode::Draw) return;
    HPS window = WinGetPS(clientWindow);
    const ChipCell cell = paddleCell(layout::chipSize);
    int x = playfield.paddleLeftPx();
    int y = playfield.paddleBottomPx();
    int x2 = x + cell.width();
    int y2 = y + cell.height();
    if (mode == DrawMode::Erase) {
        // The backdrop holds the play area with its blocks but without the sprites, so copying
        // from it removes the paddle and keeps what lies behind it. The back buffer and the window
        // are both restored, to stay in step.
        copyPlayRect(screenSurface.presentationSpace, x, x2, y, y2, backdropSurface.presentationSpace);
        copyPlayRect(window, x, x2, y, y2, backdropSurface.presentationSpace);
    } else {
        // The cell is put together in the back buffer and reaches the window in one finished copy,
        // so the two blits of blitChip are not seen separately.
        blitCell(*this, chipSurface.presentationSpace, screenSurface.presentationSpace, x, y, cell);
        copyPlayRect(window, x, x2, y, y2, screenSurface.presentationSpace);
    }
    WinReleasePS(window);
}

// Like drawPaddle, it uses the ball's present position, so the erase must come before the move.
void GameWindow::drawBall(DrawMode mode) {
    if (mode != DrawMode::Erase && mode != DrawMode::Draw) return;
    // A parked ball is neither erased nor drawn.
    if (playfield.query(QueryBallMoving) == 0) return;
    // Life matters for drawing alone: an erase goes ahead whatever the ball's life, so a ball that
    // has just lost its last life can still be removed while it counts as moving.
    int life = 0;
    if (mode == DrawMode::Draw) {
        life = playfield.query(QueryBallLife);
        if (life <= 0) return;
    }
    HPS window = WinGetPS(clientWindow);
    // Used for its size alone; the cells of both lives are half a chip square.
    const ChipCell size = ballCell(layout::chipSize, 2);
    int x = playfield.ballLeftPx();
    int y = playfield.ballBottomPx();
    int x2 = x + size.width();
    int y2 = y + size.height();
    if (mode == DrawMode::Erase) {
        copyPlayRect(screenSurface.presentationSpace, x, x2, y, y2, backdropSurface.presentationSpace);
        copyPlayRect(window, x, x2, y, y2, backdropSurface.presentationSpace);
    } else {
        // A life above 2 has no cell: nothing is added to the back buffer, but its rectangle is
        // still copied to the window.
        if (life == 1 || life == 2)
            blitCell(*this, chipSurface.presentationSpace, screenSurface.presentationSpace, x, y,
                     ballCell(layout::chipSize, life));
        copyPlayRect(window, x, x2, y, y2, screenSurface.presentationSpace);
    }
    WinReleasePS(window);
}

// Brings blocks up to date on three surfaces: back buffer, backdrop and window. The backdrop must
// follow, because drawPaddle and drawBall restore from it: a destroyed block left there would come
// back when a sprite passed over it.
void GameWindow::drawBlocks(DrawMode mode) {
    if (mode != DrawMode::Erase && mode != DrawMode::Draw) return;
    HPS window = WinGetPS(clientWindow);
    HPS screen = screenSurface.presentationSpace;
    HPS backdrop = backdropSurface.presentationSpace;
    HPS background = backgroundSurface.presentationSpace;
    const ChipCell size = blockCell(layout::chipSize, 1);
    int count = playfield.query(QueryBlockCount);
    for (int i = 0; i < count; ++i) {
        int life = playfield.blockAttribute(i, BlockAttribute::Life);
        int x = playfield.blockLeftPx(i);
        int y = playfield.blockBottomPx(i);
        int x2 = x + size.width();
        int y2 = y + size.height();
        if (mode == DrawMode::Erase) {
            // Kept: every destroyed block is erased again on every call, not only the one just hit,
            // as the old game did.
            if (life != 0) continue;
            // The source is the plain background, not the backdrop, which still shows the block at
            // this point.
            copyPlayRect(screen, x, x2, y, y2, background);
            copyPlayRect(backdrop, x, x2, y, y2, background);
            copyPlayRect(window, x, x2, y, y2, background);
        } else {
            if (life <= 0) continue;
            // The block is blitted once, into the back buffer, and the finished rectangle is then
            // copied to the other two.
            blitBlock(screen, i);
            copyPlayRect(backdrop, x, x2, y, y2, screen);
            copyPlayRect(window, x, x2, y, y2, screen);
        }
    }
    WinReleasePS(window);
}

// Lives other than 1 and 2 draw nothing, so redrawScreen can pass every index, destroyed blocks
// included.
void GameWindow::blitBlock(HPS target, int index) {
    const int life = playfield.blockAttribute(index, BlockAttribute::Life);
    if (life != 1 && life != 2) return;
    blitCell(*this, chipSurface.presentationSpace, target, playfield.blockLeftPx(index),
             playfield.blockBottomPx(index), blockCell(layout::chipSize, life));
}

// Draws one part of the panel and can be called for a single line when its value changes. It draws
// on the given target alone; showing the result is the caller's business.
void GameWindow::drawPanelLine(HPS target, PanelLine line) {
    if (line == PanelLine::Frame) {
        drawFrameRect(target, layout::panelLeft - 1, layout::panelBottom - 1,
                      layout::panelLeft + layout::panelWidth + 1,
                      layout::panelBottom + layout::panelHeight + 7, layout::frameLightColour,
                      layout::frameDarkColour);
        return;
    }
    char text[256];
    switch (line) {
        case PanelLine::Level:
            std::snprintf(text, sizeof text, "Level %d / %d", levelIndex, layout::levelCount - 1);
            break;
        case PanelLine::Face:
            std::snprintf(text, sizeof text, "%s", faceOfLevel(levelIndex));
            break;
        case PanelLine::Score:
            std::snprintf(text, sizeof text, "Score %d", score);
            break;
        case PanelLine::Blocks:
            std::snprintf(text, sizeof text, "Blocks %d / %d", playfield.query(QueryBlocksLeft),
                          playfield.query(QueryBlockCount));
            break;
        default:
            return;
    }
    // The level line on top, the blocks line at the bottom.
    int bottom = layout::panelBottom +
                 (static_cast<int>(PanelLine::Blocks) - static_cast<int>(line)) * layout::panelLineHeight;
    POINTL lowerLeft = {layout::panelLeft, bottom};
    // The strip is restored from the background first; otherwise a new score would be written over
    // the digits of the old one.
    blit(target, backgroundSurface.presentationSpace, lowerLeft,
         {layout::panelLeft + layout::panelWidth, bottom + layout::panelLineHeight}, lowerLeft, ROP_SRCCOPY);
    GpiSetColor(target, CLR_WHITE);
    POINTL baseline = {layout::panelLeft + layout::fontWidth, bottom + layout::panelLineHeight / 2};
    GpiCharStringAt(target, &baseline, static_cast<LONG>(std::strlen(text)), text);
}

// Rebuild makes the static picture and the backdrop; Sprites adds paddle and ball to what the back
// buffer holds. A Rebuild must therefore have run for the present level before Sprites can restore
// from the backdrop.
void GameWindow::redrawScreen(RedrawPass pass) {
    if (phase == PhaseTitle || phase == PhaseEnding) return;
    HPS screen = screenSurface.presentationSpace;
    if (pass == RedrawPass::Rebuild) {
        drawFrameRect(screen, layout::playAreaLeft - 2, layout::playAreaBottom - 2,
                      layout::playAreaLeft + layout::playAreaWidth + 2,
                      layout::playAreaBottom + layout::playAreaHeight + 2, layout::frameLightColour,
                      layout::frameDarkColour);
        screenSurface.copyFrom(layout::playAreaLeft, layout::playAreaBottom,
                               backgroundSurface.presentationSpace, layout::playAreaLeft,
                               layout::playAreaBottom, layout::playAreaWidth, layout::playAreaHeight);
        int count = playfield.query(QueryBlockCount);
        for (int i = 0; i < count; ++i) blitBlock(screen, i);
        drawPanel(screen);
        // The snapshot is taken after the blocks and the panel but before any sprite, since the
        // backdrop is what sprites are erased with.
        backdropSurface.copyFrom(0, 0, screen, 0, 0, layout::screenWidth, layout::screenHeight);
        showScreen(screen);
    } else if (pass == RedrawPass::Sprites) {
        const ChipCell paddle = paddleCell(layout::chipSize);
        // The ball's life-2 cell, whatever its life.
        const ChipCell ball = ballCell(layout::chipSize, 2);
        int paddleX = playfield.paddleLeftPx();
        int paddleY = playfield.paddleBottomPx();
        blitCell(*this, chipSurface.presentationSpace, screen, paddleX, paddleY, paddle);
        // Read once, so that the ball is taken out again exactly when it was put in.
        bool ballMoving = playfield.query(QueryBallMoving) != 0;
        int ballX = playfield.ballLeftPx();
        int ballY = playfield.ballBottomPx();
        if (ballMoving) blitCell(*this, chipSurface.presentationSpace, screen, ballX, ballY, ball);
        drawPanel(screen);
        showScreen(screen);
        // The window keeps the sprites; the back buffer is left without them.
        HPS backdrop = backdropSurface.presentationSpace;
        if (ballMoving)
            copyPlayRect(screen, ballX, ballX + ball.width(), ballY, ballY + ball.height(), backdrop);
        // The restore must follow showScreen, or the window would get the picture without its
        // sprites.
        copyPlayRect(screen, paddleX, paddleX + paddle.width(), paddleY, paddleY + paddle.height(), backdrop);
    }
}

void GameWindow::drawPanel(HPS target) {
    for (PanelLine line :
         {PanelLine::Frame, PanelLine::Level, PanelLine::Face, PanelLine::Score, PanelLine::Blocks})
        drawPanelLine(target, line);
}

// Copies the whole screen area, so anything drawn in the window alone is overwritten.
void GameWindow::showScreen(HPS source) {
    HPS window = WinGetPS(clientWindow);
    blit(window, source, {0, 0}, {layout::screenWidth, layout::screenHeight}, {0, 0}, ROP_SRCCOPY);
    WinReleasePS(window);
}

// Fills the back buffer; the window changes when showScreen copies it.
void GameWindow::fillScreen() {
    HPS screen = screenSurface.presentationSpace;
    POINTL origin = {0, 0};
    // GpiBox draws from the current position to the given corner, so the move has to come first.
    GpiMove(screen, &origin);
    GpiSetColor(screen, layout::paperColour);
    POINTL corner = {layout::screenWidth, layout::screenHeight};
    GpiBox(screen, DRO_FILL, &corner, 0, 0);
}
