// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>
#include <string>

#include "game/game_window.h"
#include "graphics/draw_helpers.h"
#include "graphics/effects.h"
#include "platform/gpi.h"
#include "platform/prf.h"
#include "platform/trace.h"
#include "platform/win.h"

namespace {

constexpr int kHolderSize = 16;

// Reads the stored holder (cut to 15 characters) and score.
void readHighScore(HINI profile, char* holder, int* best) {
    PrfQueryProfileString(profile, "torvan", "hsperson", "Default", holder, kHolderSize);
    *best = PrfQueryProfileInt(profile, "torvan", "hscore", 0);
}

}  // namespace

void GameWindow::showEnding(bool checkHighScore) {
    WinStopTimer(anchorBlock, clientWindow, 1);
    HPS screen = screenSurface.presentationSpace;
    if (!loadScreenPicture(screenSurface, endingPictureName.get(), "ending bmp load no good .\n")) {
        fillGradient(screen, 0, 0, layout::screenWidth, layout::screenHeight, 0x773322, 0xff0000, 0);
    }
    phase = PhaseEnding;

    char text[256];
    char holder[kHolderSize] = {};
    int best = 0;
    if (checkHighScore) {
        HINI profile = PrfOpenProfile(anchorBlock, profileName.get());
        readHighScore(profile, holder, &best);
        PrfCloseProfile(profile);
        preferUnstoredHighScore(holder, sizeof holder, &best);
        replayHighScore(true, true, holder, kHolderSize, &best);
        // Kept: the old game's floor: a stored score below 200, or none, counts as 200 by "Default",
        // so a first game must pass 200 to be asked for a name. The high-score-only screen has none.
        if (best < 200) {
            std::snprintf(holder, sizeof holder, "Default");
            best = 200;
        }
        if (best < score) {
            openNameEntry();
            showScreen(screen);
            tellRecordingUnstored();
            return;
        }
        trace("it is not high score.\n");
        // Kept: the leading blank is the old game's.
        std::snprintf(text, sizeof text, " Score : %d", score);
        // Always white, whichever screen drew last, so the line looks the same after every game.
        drawShadowedText(screen, layout::screenHeight / 4, text, CLR_WHITE, CLR_DARKGRAY);
        std::snprintf(text, sizeof text, "High Score : %d by %s", best, holder);
        drawShadowedText(screen, layout::screenHeight / 2, text, CLR_WHITE, CLR_DARKGRAY);
    } else {
        HINI profile = PrfOpenProfile(anchorBlock, profileName.get());
        if (profile != NULLHANDLE) {
            readHighScore(profile, holder, &best);
            PrfCloseProfile(profile);
        }
        preferUnstoredHighScore(holder, sizeof holder, &best);
        const bool known = profile != NULLHANDLE || unstoredBest != 0;
        if (!replayHighScore(false, known, holder, kHolderSize, &best)) {
            std::snprintf(text, sizeof text, "High Score is Empty");
        } else {
            std::snprintf(text, sizeof text, "High Score : %d by %s", best, holder);
        }
        drawShadowedText(screen, layout::screenHeight / 2, text, CLR_BLACK, CLR_WHITE);
    }
    showScreen(screen);
    tellRecordingUnstored();
}

void GameWindow::tellRecordingUnstored() {
    if (toldRecordingUnstored || recorder.writeError().empty()) return;
    toldRecordingUnstored = true;
    const std::string message = "The recording of this game could not be stored: " + recorder.writeError() +
                                ".\nThe game goes on without it.";
    WinMessageBox(HWND_DESKTOP, clientWindow, message.c_str(), "TORVAN", 0, MB_OK | MB_WARNING);
}

void GameWindow::preferUnstoredHighScore(char* holder, int holderSize, int* best) const {
    if (unstoredBest <= *best) return;
    std::snprintf(holder, static_cast<std::size_t>(holderSize), "%s", unstoredHolder.c_str());
    *best = unstoredBest;
}

bool GameWindow::storeHighScore(std::string* why) {
    const char* name = profileName.get();
    if (name == nullptr || *name == '\0') {
        *why = "no profile file is named, because initial.txt is missing or names none.";
        return false;
    }
    HINI profile = PrfOpenProfile(anchorBlock, name);
    if (profile == NULLHANDLE) {
        *why = std::string("the profile file \"") + name +
               "\" is not one this game can read, and is left as it is.";
        return false;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%d", score);
    const bool stored = PrfWriteProfileString(profile, "torvan", "hsperson", nameBuffer.get()) &&
                        PrfWriteProfileString(profile, "torvan", "hscore", text);
    PrfCloseProfile(profile);
    if (!stored) *why = std::string("the profile file \"") + name + "\" cannot be written.";
    return stored;
}

void GameWindow::showHighScore() {
    showEnding(false);
}

void GameWindow::openNameEntry() {
    cursorColumn = -1;
    cursorRow = -1;
    nameBuffer[0] = '\0';
    nameEntryActive = true;

    fillScreen();
    HPS screen = screenSurface.presentationSpace;

    GpiSetColor(screen, layout::frameLightColour);
    int column = 0;
    int row = 0;
    for (int k = 0; k < entryCharactersSize && entryCharacters[k] != '\0'; ++k) {
        drawGridCell(screen, entryCharacters[k], column, row);
        if (++column == layout::gridColumns) {
            column = 0;
            ++row;
        }
    }

    GpiSetColor(screen, layout::textColour);
    selectFont(screen, layout::fontFace, layout::fontHeight, layout::fontWidth);
    POINTL title = {layout::entryTitleX, layout::entryTitleY};
    GpiCharStringAt(screen, &title, 22, "High Score Name Entry.");
}

void GameWindow::drawGridCell(HPS ps, char ch, int column, int row) {
    POINTL point = {layout::gridLeft + column * layout::gridCellWidth,
                    layout::gridTop + layout::gridCellHeight / 2 - row * layout::gridCellHeight};
    if (ch == '#') {
        selectFont(ps, layout::fontFace, layout::smallFontHeight, layout::smallFontWidth);
        GpiCharStringAt(ps, &point, 3, "END");
    } else if (ch == '@') {
        selectFont(ps, layout::fontFace, layout::smallFontHeight, layout::smallFontWidth);
        GpiCharStringAt(ps, &point, 2, "BS");
    } else {
        GpiCharStringAt(ps, &point, 1, &ch);
    }
    selectFont(ps, layout::fontFace, layout::fontHeight, layout::fontWidth);
}

namespace {

// The number of entry characters, counted within their buffer.
int entryLength(const char* characters) {
    return static_cast<int>(strnlen(characters, GameWindow::entryCharactersSize));
}

}  // namespace

int GameWindow::moveCursor(CursorMove mode, int a, int b) {
    if (!nameEntryActive) return 0;
    HPS screen = screenSurface.presentationSpace;
    const int length = entryLength(entryCharacters.get());
    auto isValid = [&](int c, int r) {
        int index = r * layout::gridColumns + c;
        return c >= 0 && c < layout::gridColumns && index >= 0 && index < length;
    };

    int column = 0;
    int row = 0;
    bool redraw = true;
    if (mode == CursorMove::ToPointer) {
        // Kept: truncating divisions, so the margin left of the grid is column 0 and the strip above
        // it row 0; a position off the cells is stored all the same and highlights none.
        column = (a - layout::gridLeft) / layout::gridCellWidth;
        row = (layout::gridTop + layout::gridCellHeight - b) / layout::gridCellHeight;
        redraw = column != cursorColumn || row != cursorRow;
    } else if (mode == CursorMove::Step) {
        if (cursorColumn == -1) {
            // Kept: the old game's first key: the cursor now stands on "A" but shows only once it
            // moves, and Enter right after adds "A".
            cursorColumn = 0;
            cursorRow = 0;
            GpiSetColor(screen, layout::textColour);
            return 0;
        }
        column = cursorColumn;
        row = cursorRow;
        if (a != 0) {
            int n = cursorColumn + a;
            if (n >= 0 && cursorRow * layout::gridColumns + n < length) column = n;
        } else if (b != 0) {
            int n = cursorRow + b;
            if (n >= 0 && n * layout::gridColumns + cursorColumn < length) row = n;
        }
        if (column < 0) column = 0;
        if (column >= layout::gridColumns) column = layout::gridColumns - 1;
        if (row < 0) row = 0;
        if (row * layout::gridColumns + column >= length) row = 0;
    } else {
        return 0;
    }

    if (redraw) {
        if (isValid(cursorColumn, cursorRow)) {
            GpiSetColor(screen, layout::frameLightColour);
            drawGridCell(screen, entryCharacters[cursorRow * layout::gridColumns + cursorColumn],
                         cursorColumn, cursorRow);
        }
        if (isValid(column, row)) {
            GpiSetColor(screen, layout::textColour);
            drawGridCell(screen, entryCharacters[row * layout::gridColumns + column], column, row);
        }
    }
    GpiSetColor(screen, layout::textColour);
    if (column == cursorColumn && row == cursorRow) return 0;
    cursorColumn = column;
    cursorRow = row;
    showScreen(screen);
    return -1;
}

int GameWindow::pickCharacter() {
    int index = cursorRow * layout::gridColumns + cursorColumn;
    bool valid = cursorColumn >= 0 && cursorColumn < layout::gridColumns && index >= 0 &&
                 index < entryLength(entryCharacters.get());
    if (valid) {
        char ch = entryCharacters[index];
        int length = static_cast<int>(strnlen(nameBuffer.get(), layout::maxNameLength));
        if (ch == '#') {
            // Kept: an empty name is stored as "@", as the old game stored it.
            if (length == 0) std::strcpy(nameBuffer.get(), "@");
            std::string why;
            const bool stored = storeHighScore(&why);
            // One the profile would not take stands in memory, for this ending and the next games.
            unstoredBest = stored ? 0 : score;
            unstoredHolder = stored ? std::string() : std::string(nameBuffer.get());
            if (stored) recorder.highScoreStored();
            // "@" stands in for a name left empty: the hall keeps the account's name then.
            if (length > 0) recorder.nameEntered(nameBuffer.get());
            showEnding(true);
            nameEntryActive = false;
            if (!stored && !toldHighScoreUnstored) {
                toldHighScoreUnstored = true;
                const std::string message =
                    "The high score could not be stored: " + why + "\nIt is kept until the game is closed.";
                WinMessageBox(HWND_DESKTOP, clientWindow, message.c_str(), "TORVAN", 0, MB_OK | MB_WARNING);
            }
            return -1;
        }
        if (ch == '@') {
            if (length > 0) nameBuffer[length - 1] = '\0';
        } else if (length < layout::maxNameLength) {
            nameBuffer[length] = ch;
            nameBuffer[length + 1] = '\0';
        }
    }
    if (nameEntryActive) {
        HPS screen = screenSurface.presentationSpace;
        GpiSetColor(screen, layout::paperColour);
        POINTL origin = {layout::entryNameX, layout::entryNameY};
        GpiMove(screen, &origin);
        POINTL corner = {layout::screenWidth, layout::entryTitleY - 4};
        GpiBox(screen, DRO_FILL, &corner, 0, 0);
        GpiSetColor(screen, layout::textColour);
        LONG length = static_cast<LONG>(strnlen(nameBuffer.get(), layout::maxNameLength));
        GpiCharStringAt(screen, &origin, length, nameBuffer.get());
        showScreen(screen);
    }
    return -1;
}
