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

// Draws the screen that follows a game, runs the grid on which a new record holder enters a name,
// and stores that record. A finished game goes through showEnding(true), which either prints the
// result or opens the grid; moveCursor and pickCharacter then work on the entry state, and picking
// END stores the score and calls showEnding(true) again. The best score is settled in a fixed
// order: profile first, then a record kept in memory because the profile refused it, then
// replayHighScore. Drawing goes to the off-screen screenSurface and appears only through
// showScreen.
constexpr int kHolderSize = 16;

// Reads the stored holder (cut to 15 characters) and score.
void readHighScore(HINI profile, char* holder, int* best) {
    // A missing entry reads as "Default" with a score of 0.
    PrfQueryProfileString(profile, "torvan", "hsperson", "Default", holder, kHolderSize);
    *best = PrfQueryProfileInt(profile, "torvan", "hscore", 0);
}

}  // namespace

// With checkHighScore set, the score of the game just ended is compared with the record; without
// it only the record is shown and name entry cannot open.
void GameWindow::showEnding(bool checkHighScore) {
    WinStopTimer(anchorBlock, clientWindow, 1);
    HPS screen = screenSurface.presentationSpace;
    if (!loadScreenPicture(screenSurface, settings.endingPictureName.get(), "ending bmp load no good .\n")) {
        fillGradient(screen, 0, 0, layout::screenWidth, layout::screenHeight, layout::missingEndingFrom,
                     layout::missingEndingTo, layout::missingEndingFlags);
    }
    phase = PhaseEnding;

    char text[256];
    char holder[kHolderSize] = {};
    int best = 0;
    if (checkHighScore) {
        HINI profile = PrfOpenProfile(anchorBlock, settings.profileName.get());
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
        // The strict comparison means that equalling the record asks for no name. It also ends the
        // round trip through name entry: a score of 350 against 200 opens the grid, END leaves 350
        // in the profile or in memory, and the second pass finds 350 < 350 false and prints the
        // result, provided replayHighScore leaves the record alone.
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
        HINI profile = PrfOpenProfile(anchorBlock, settings.profileName.get());
        if (profile != NULLHANDLE) {
            readHighScore(profile, holder, &best);
            PrfCloseProfile(profile);
        }
        preferUnstoredHighScore(holder, sizeof holder, &best);
        // A record kept in memory counts as known even when the profile cannot be opened.
        const bool known = profile != NULLHANDLE || entry.unstoredBest != 0;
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
    // The recording and the hall of fame have separate flags, so one failure does not hide the
    // other. Each flag is set before its message box opens, because the box dispatches messages
    // while it waits and this method could be entered again.
    if (!toldRecordingUnstored && !recorder.writeError().empty()) {
        toldRecordingUnstored = true;
        const std::string message =
            "The recording of this game could not be stored: " + recorder.writeError() +
            ".\nThe game goes on without it.";
        WinMessageBox(HWND_DESKTOP, clientWindow, message.c_str(), "TORVAN", 0, MB_OK | MB_WARNING);
    }
    if (!toldHallUnstored && !recorder.hallError().empty()) {
        toldHallUnstored = true;
        const std::string message = "This game could not enter the hall of fame: " + recorder.hallError() +
                                    ".\nThe game goes on without it.";
        WinMessageBox(HWND_DESKTOP, clientWindow, message.c_str(), "TORVAN", 0, MB_OK | MB_WARNING);
    }
}

void GameWindow::preferUnstoredHighScore(char* holder, int holderSize, int* best) const {
    // On a tie the profile's holder stays, and an unstoredBest of 0 means that nothing is kept in
    // memory. The name is cut to fit holderSize, terminator included.
    if (entry.unstoredBest <= *best) return;
    std::snprintf(holder, static_cast<std::size_t>(holderSize), "%s", entry.unstoredHolder.c_str());
    *best = entry.unstoredBest;
}

// Fills why only when it returns Failed. Outranked is no failure: the profile was written to
// correctly but already held a better score.
GameWindow::HighScoreStore GameWindow::storeHighScore(std::string* why) {
    const char* name = settings.profileName.get();
    if (name == nullptr || *name == '\0') {
        *why = "no profile file is named, because initial.txt is missing or names none.";
        return HighScoreStore::Failed;
    }
    HINI profile = PrfOpenProfile(anchorBlock, name);
    if (profile == NULLHANDLE) {
        *why = std::string("the profile file \"") + name +
               "\" is not one this game can read, and is left as it is.";
        return HighScoreStore::Failed;
    }
    // Read again and compared in the one write: another game may have stored a higher score since
    // this one ended, and that one stays.
    BOOL stored = FALSE;
    // The score and its holder go in with one call, so they cannot come from different games. The
    // return value tells whether the write worked, while stored tells whether this score was the
    // higher one.
    const bool written = PrfWriteProfileIfHigher(profile, "torvan", "hscore", score, "hsperson",
                                                 entry.nameBuffer.get(), &stored);
    PrfCloseProfile(profile);
    if (!written) {
        *why = std::string("the profile file \"") + name + "\" cannot be written.";
        return HighScoreStore::Failed;
    }
    if (!stored) trace("the high score stored meanwhile by another game is higher; it stays.\n");
    return stored ? HighScoreStore::Stored : HighScoreStore::Outranked;
}

void GameWindow::showHighScore() {
    showEnding(false);
}

void GameWindow::openNameEntry() {
    // Column -1 marks a cursor that has not been placed yet; the first Step in moveCursor tests
    // for it.
    entry.cursorColumn = -1;
    entry.cursorRow = -1;
    entry.nameBuffer[0] = '\0';
    entry.nameEntryActive = true;

    fillScreen();
    HPS screen = screenSurface.presentationSpace;

    GpiSetColor(screen, layout::frameLightColour);
    int column = 0;
    int row = 0;
    // Character k lands in column k % gridColumns and row k / gridColumns. moveCursor and
    // pickCharacter turn a cell back into k with row * gridColumns + column, so the three must
    // agree.
    for (int k = 0; k < entryCharactersSize && entry.entryCharacters[k] != '\0'; ++k) {
        drawGridCell(screen, entry.entryCharacters[k], column, row);
        if (++column == layout::gridColumns) {
            column = 0;
            ++row;
        }
    }

    GpiSetColor(screen, layout::textColour);
    selectFont(screen, layout::fontFace, layout::fontHeight, layout::fontWidth);
    POINTL title = {layout::entryTitleX, layout::entryTitleY};
    // 22 is the length of the literal and has to change with it, since the call takes a count and
    // does not look for a terminator.
    GpiCharStringAt(screen, &title, 22, "High Score Name Entry.");
}

// Draws in the colour the caller has set. Rows run downwards while y grows upwards, hence the
// subtraction. The characters # and @ are commands, shown as END and BS in a smaller font, and the
// normal font is selected again at the end for the next cell.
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

// For ToPointer, a and b are a position on the screen; for Step they are column and row offsets,
// and b counts only when a is 0.
void GameWindow::moveCursor(CursorMove mode, int a, int b) {
    if (!entry.nameEntryActive) return;
    HPS screen = screenSurface.presentationSpace;
    const int length = entryLength(entry.entryCharacters.get());
    // The column is checked on its own because the index alone would let column -1 of row 1 pass
    // as the last cell of row 0.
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
        // Row 0 starts just above gridTop: b = gridTop + 1 gives (gridCellHeight - 1) /
        // gridCellHeight = 0, while b = gridTop gives 1.
        row = (layout::gridTop + layout::gridCellHeight - b) / layout::gridCellHeight;
        redraw = column != entry.cursorColumn || row != entry.cursorRow;
    } else if (mode == CursorMove::Step) {
        if (entry.cursorColumn == -1) {
            // Kept: the old game's first key: the cursor now stands on "A" but shows only once it
            // moves, and Enter right after adds "A".
            entry.cursorColumn = 0;
            entry.cursorRow = 0;
            GpiSetColor(screen, layout::textColour);
            return;
        }
        column = entry.cursorColumn;
        row = entry.cursorRow;
        if (a != 0) {
            int n = entry.cursorColumn + a;
            // This tests only against the end of the characters, so a step right from the last
            // column may pass; the clamp below brings it back, and the cursor does not wrap to the
            // next row.
            if (n >= 0 && entry.cursorRow * layout::gridColumns + n < length) column = n;
        } else if (b != 0) {
            int n = entry.cursorRow + b;
            if (n >= 0 && n * layout::gridColumns + entry.cursorColumn < length) row = n;
        }
        // The pointer may have left the cursor off the cells, so the position is brought back into
        // the grid here. A column that the short last row lacks falls back to row 0.
        if (column < 0) column = 0;
        if (column >= layout::gridColumns) column = layout::gridColumns - 1;
        if (row < 0) row = 0;
        if (row * layout::gridColumns + column >= length) row = 0;
    } else {
        return;
    }

    if (redraw) {
        // The old cell loses its highlight before the new one gets it. When a step was refused
        // both are the same cell, and this order leaves it highlighted.
        if (isValid(entry.cursorColumn, entry.cursorRow)) {
            GpiSetColor(screen, layout::frameLightColour);
            drawGridCell(screen,
                         entry.entryCharacters[entry.cursorRow * layout::gridColumns + entry.cursorColumn],
                         entry.cursorColumn, entry.cursorRow);
        }
        if (isValid(column, row)) {
            GpiSetColor(screen, layout::textColour);
            drawGridCell(screen, entry.entryCharacters[row * layout::gridColumns + column], column, row);
        }
    }
    GpiSetColor(screen, layout::textColour);
    if (column == entry.cursorColumn && row == entry.cursorRow) return;
    entry.cursorColumn = column;
    entry.cursorRow = row;
    showScreen(screen);
}

// Acts on the cell where moveCursor left the cursor; a position off the characters changes nothing
// in the name.
void GameWindow::pickCharacter() {
    int index = entry.cursorRow * layout::gridColumns + entry.cursorColumn;
    bool valid = entry.cursorColumn >= 0 && entry.cursorColumn < layout::gridColumns && index >= 0 &&
                 index < entryLength(entry.entryCharacters.get());
    if (valid) {
        char ch = entry.entryCharacters[index];
        // Measured before "@" may be copied in, so the later length > 0 test still tells an empty
        // name from a typed one.
        int length = static_cast<int>(strnlen(entry.nameBuffer.get(), layout::maxNameLength));
        if (ch == '#') {
            // Kept: an empty name is stored as "@", as the old game stored it.
            if (length == 0) std::strcpy(entry.nameBuffer.get(), "@");
            std::string why;
            const HighScoreStore result = storeHighScore(&why);
            const bool stored = result != HighScoreStore::Failed;
            // One the profile would not take stands in memory, for this ending and the next games.
            entry.unstoredBest = stored ? 0 : score;
            entry.unstoredHolder = stored ? std::string() : std::string(entry.nameBuffer.get());
            if (result == HighScoreStore::Stored) recorder.highScoreStored();
            // "@" stands in for a name left empty: the hall keeps the account's name then.
            if (length > 0) recorder.nameEntered(entry.nameBuffer.get());
            // Has to follow the store and the update of unstoredBest; otherwise the score would
            // still beat the record and the grid would open again.
            showEnding(true);
            entry.nameEntryActive = false;
            if (!stored && !entry.toldHighScoreUnstored) {
                entry.toldHighScoreUnstored = true;
                const std::string message =
                    "The high score could not be stored: " + why + "\nIt is kept until the game is closed.";
                WinMessageBox(HWND_DESKTOP, clientWindow, message.c_str(), "TORVAN", 0, MB_OK | MB_WARNING);
            }
            return;
        }
        if (ch == '@') {
            // BS on an empty name does nothing.
            if (length > 0) entry.nameBuffer[length - 1] = '\0';
        } else if (length < layout::maxNameLength) {
            // The length is at most maxNameLength - 1 here, so the terminator goes no further than
            // index maxNameLength. Once the name is full, further characters are ignored.
            entry.nameBuffer[length] = ch;
            entry.nameBuffer[length + 1] = '\0';
        }
    }
    if (entry.nameEntryActive) {
        HPS screen = screenSurface.presentationSpace;
        // The strip below the title is painted over first, so a character removed by BS does not
        // stay visible under the shorter name.
        GpiSetColor(screen, layout::paperColour);
        POINTL origin = {layout::entryNameX, layout::entryNameY};
        GpiMove(screen, &origin);
        POINTL corner = {layout::screenWidth, layout::entryTitleY - 4};
        GpiBox(screen, DRO_FILL, &corner, 0, 0);
        GpiSetColor(screen, layout::textColour);
        LONG length = static_cast<LONG>(strnlen(entry.nameBuffer.get(), layout::maxNameLength));
        GpiCharStringAt(screen, &origin, length, entry.nameBuffer.get());
        showScreen(screen);
    }
}
