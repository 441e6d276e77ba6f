// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>

#include "game/game_window.h"
#include "graphics/effects.h"
#include "platform/datafile.h"
#include "platform/gpi.h"
#include "platform/memory.h"
#include "platform/trace.h"

// Builds the full-screen pictures for the title, the level intro and the start of a level, each
// from a file or, failing that, from a gradient. The loader here reports which case holds: on
// false it has traced the failure and left a blank bitmap, and the caller paints the gradient
// instead. Title and intro draw on the screen surface and show it at once. Starting a level
// prepares the background surface first, copies it to the screen surface, and only then sets up
// the playfield and redraws.
bool GameWindow::loadScreenPicture(Surface& surface, const char* fileName, const char* failureTrace) {
    const std::string path = fileName != nullptr ? pathInFolder(dataFolder, fileName) : std::string();
    if (surface.loadBitmapFile(fileName != nullptr ? path.c_str() : nullptr) != 0) return true;
    trace(failureTrace);
    surface.loadBitmapFile(nullptr);
    return false;
}

// The second drawing lies over the first at a small offset, so firstColour remains visible only as
// the shadow. Black is left current in ps afterwards.
void GameWindow::drawShadowedText(HPS ps, LONG y, const char* text, LONG firstColour, LONG secondColour) {
    const LONG length = static_cast<LONG>(std::strlen(text));
    GpiSetColor(ps, firstColour);
    POINTL first = {layout::twiceDrawnFirstX, y};
    GpiCharStringAt(ps, &first, length, text);
    GpiSetColor(ps, secondColour);
    POINTL second = {layout::twiceDrawnFirstX + layout::twiceDrawnSecondRight,
                     y + layout::twiceDrawnSecondUp};
    GpiCharStringAt(ps, &second, length, text);
    GpiSetColor(ps, CLR_BLACK);
}

void GameWindow::showTitle() {
    entry.nameEntryActive = false;
    phase = PhaseTitle;
    HPS screen = screenSurface.presentationSpace;
    // Kept: the old game's trace text, word for word (tests and users match it).
    if (!loadScreenPicture(screenSurface, settings.titlePictureName.get(), "opening bmp load no good .\n")) {
        fillGradient(screen, 0, 0, layout::screenWidth, layout::screenHeight, layout::missingPictureFrom,
                     layout::missingPictureTo, layout::missingPictureFlags);
    }
    drawShadowedText(screen, layout::screenHeight / 2, "TORVAN", CLR_BLACK, CLR_WHITE);
    showScreen(screen);
    releaseFreedMemory();
}

void GameWindow::showLevelIntro(bool advance) {
    if (advance) levelIndex += 1;
    phase = PhaseLevelIntro;
    HPS screen = screenSurface.presentationSpace;
    // The upper bound is inclusive: the step past the last level has an intro picture too, before
    // startLevel turns to the ending. An index outside the range gives a null name and so the
    // gradient.
    const char* name = levelIndex >= 0 && levelIndex <= layout::levelCount
                           ? settings.introPictureNames[levelIndex].get()
                           : nullptr;
    // Kept: the intro's failure traces the title's text, as in the old game.
    if (loadScreenPicture(screenSurface, name, "opening bmp load no good .\n")) {
        tintWithGradient(screen, layout::introTintFrom, layout::introTintTo, layout::introTintFlags,
                         layout::introTintStrength);
    } else {
        fillGradient(screen, 0, 0, layout::screenWidth, layout::screenHeight, layout::missingPictureFrom,
                     layout::missingPictureTo, layout::missingPictureFlags);
    }
    showScreen(screen);
    releaseFreedMemory();
}

void GameWindow::startLevel() {
    phase = PhasePlaying;
    // Must come before the picture names and tints are read, since levelIndex may equal levelCount
    // here. A negative index is not caught, so callers must have advanced to level 0 or later.
    if (levelIndex >= layout::levelCount) {
        showEnding(true);
        return;
    }
    // Entries 0 and 1 are the gradient's colours and 2 its flags; the same three serve as a tint
    // over the picture or as the whole background.
    const LONG* tint = settings.levelTints[levelIndex % layout::levelCount];
    HPS background = backgroundSurface.presentationSpace;
    if (loadScreenPicture(backgroundSurface, settings.backgroundPictureNames[levelIndex].get(),
                          "background bmp load no good .\n")) {
        tintWithGradient(background, tint[0], tint[1], tint[2], layout::levelTintStrength);
    } else {
        fillGradient(background, 0, 0, layout::screenWidth, layout::screenHeight, tint[0], tint[1], tint[2]);
    }
    screenSurface.copyFrom(0, 0, background, 0, 0, layout::screenWidth, layout::screenHeight);
    playfield.setupLevel(levelIndex);
    heldSteering = 0;
    // setupLevel leaves the ball's position and velocity alone. Without parking, a velocity left
    // from the previous level would count as a moving ball and block the launch.
    playfield.parkBall();
    redrawScreen(RedrawPass::Sprites);
    redrawScreen(RedrawPass::Rebuild);
}
