// SPDX-License-Identifier: MIT
#include "game/game_window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "graphics/draw_helpers.h"
#include "platform/datafile.h"
#include "platform/gamepad.h"
#include "platform/gpi.h"
#include "platform/prf.h"
#include "platform/regular_file.h"
#include "platform/sound.h"
#include "platform/startup.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "resources/menu_ids.h"

static_assert(layout::paperColour == CLR_PALEGRAY && layout::textColour == CLR_BLACK &&
              layout::frameLightColour == CLR_WHITE && layout::frameDarkColour == CLR_DARKGRAY);

namespace {

// Kept: the old game's grid, '@' standing for "BS" and '#' for "END"; so neither can be in a name.
constexpr const char* kEntryCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ,./-=!@#";

// Zeroed: a name the settings file does not supply is the empty string.
std::unique_ptr<char[]> newNameBuffer(int size) {
    return std::make_unique<char[]>(size);
}

// Reads one white-space separated word into a 256-byte buffer. A longer word is cut and the rest
// of it skipped, so it never runs into the next name. false at the end of the file.
bool readWord(std::FILE* file, char* buffer) {
    static_assert(GameWindow::nameBufferSize == 256, "the width below is the buffer size - 1");
    if (std::fscanf(file, "%255s", buffer) != 1) return false;
    // Swallows what is left of an over-long word; no match (the usual case) is not an error:
    // whatever it counts, the word was read.
    const int skipped = std::fscanf(file, "%*[^ \t\n\v\f\r]");
    static_cast<void>(skipped);
    return true;
}

}  // namespace

GameWindow::GameWindow(PFNWP procedure, std::string folder)
    : AppWindow(procedure), dataFolder(std::move(folder)) {
    entry.entryCharacters = newNameBuffer(entryCharactersSize);
    entry.nameBuffer = newNameBuffer(layout::maxNameLength + 1);
    settings.profileName = newNameBuffer(nameBufferSize);
    settings.titlePictureName = newNameBuffer(nameBufferSize);
    settings.endingPictureName = newNameBuffer(nameBufferSize);
    settings.chipPictureName = newNameBuffer(nameBufferSize);
    settings.backgroundPictureNames = std::make_unique<std::unique_ptr<char[]>[]>(layout::levelCount);
    settings.introPictureNames = std::make_unique<std::unique_ptr<char[]>[]>(layout::levelCount + 1);
    for (int i = 0; i < layout::levelCount; ++i)
        settings.backgroundPictureNames[i] = newNameBuffer(nameBufferSize);
    for (int i = 0; i < layout::levelCount + 1; ++i)
        settings.introPictureNames[i] = newNameBuffer(nameBufferSize);

    readSettings();

    std::strcpy(entry.entryCharacters.get(), kEntryCharacters);

    // Kept: the old game's trace texts, word for word, spelling and all (tests and users match them).
    trace("constructer finish.\n");
}

// Kept: the old game's settings file: fifteen names, then five triples of hexadecimal numbers;
// only the order of the items counts.
// A missing or short file leaves what it does not supply empty (names) or 0 (tints); so does one
// that is no regular file or is larger than any settings file (traced), which is never read.
void GameWindow::readSettings() {
    std::string text;
    const platform_file::OpenStatus status = platform_file::readRegularFile(
        pathInFolder(dataFolder, settingsFileName).c_str(), settingsFileCap, text);
    if (status != platform_file::OpenStatus::Opened) {
        if (status != platform_file::OpenStatus::Missing) {
            trace((std::string(settingsFileName) + " not read: " + platform_file::describe(status) +
                   "; the settings stay empty\n")
                      .c_str());
        }
        return;
    }
    // fmemopen refuses an empty buffer, and an empty file holds no settings.
    if (text.empty()) return;
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (file == nullptr) return;

    char* names[15] = {settings.profileName.get(),          settings.titlePictureName.get(),
                       settings.endingPictureName.get(),    settings.chipPictureName.get(),
                       settings.introPictureNames[0].get(), settings.backgroundPictureNames[0].get(),
                       settings.introPictureNames[1].get(), settings.backgroundPictureNames[1].get(),
                       settings.introPictureNames[2].get(), settings.backgroundPictureNames[2].get(),
                       settings.introPictureNames[3].get(), settings.backgroundPictureNames[3].get(),
                       settings.introPictureNames[4].get(), settings.backgroundPictureNames[4].get(),
                       settings.introPictureNames[5].get()};
    readSettingsFrom(file, names, settings.levelTints);
    std::fclose(file);
}

void GameWindow::readSettingsFrom(std::FILE* file, char* const (&names)[15], LONG (&tints)[5][3]) {
    for (char* name : names) {
        if (!readWord(file, name)) break;
    }
    // One read per level, each made whatever the one before it found: a read that fails after
    // taking characters (a lone sign) leaves its level as it is, and the next level's read goes
    // on from there.
    for (int level = 0; level < 5; ++level) {
        unsigned int values[3] = {};
        const int read = std::fscanf(file, "%x %x %x", &values[0], &values[1], &values[2]);
        for (int item = 0; item < read; ++item) tints[level][item] = static_cast<LONG>(values[item]);
    }
}

GameWindow::~GameWindow() {
    for (int i = 0; i < layout::levelCount; ++i) settings.backgroundPictureNames[i].reset();
    for (int i = 0; i < layout::levelCount + 1; ++i) settings.introPictureNames[i].reset();
    settings.backgroundPictureNames.reset();
    settings.introPictureNames.reset();
    settings.chipPictureName.reset();
    settings.endingPictureName.reset();
    settings.titlePictureName.reset();
    entry.entryCharacters.reset();
    entry.nameBuffer.reset();
    settings.profileName.reset();
    // The surfaces, the playfield and the base part follow in reverse order of their construction.
}

void GameWindow::onCreate(HWND frame, HWND client, MPARAM, MPARAM) {
    clientWindow = client;
    frameWindow = frame;
    trace("Window Created\n");

    screenSurface.create(anchorBlock, layout::screenWidth, layout::screenHeight, 1, 24);
    backgroundSurface.create(anchorBlock, layout::screenWidth, layout::screenHeight, 1, 24);
    backdropSurface.create(anchorBlock, layout::screenWidth, layout::screenHeight, 1, 24);
    backdropSurface.loadBitmapFile(nullptr);
    chipSurface.create(anchorBlock, 0, 0, 1, 24);
    // Kept: the old game's trace texts, word for word.
    if (chipSurface.presentationSpace == 0) trace("... charchip.Hps() cannot be share\n");
    if (screenSurface.presentationSpace == 0) trace("foo... image.Hps() cannot be share\n");
    chipSurface.loadBitmapFile(pathInFolder(dataFolder, settings.chipPictureName.get()).c_str());
    selectFont(screenSurface.presentationSpace, layout::fontFace, layout::fontHeight, layout::fontWidth);

    showTitle();
    trace("Window Create Return\n");

    HINI profile = PrfOpenProfile(anchorBlock, settings.profileName.get());
    // Kept: no "sound" stored means off, and checkSoundItems moves the mark to Off, although the
    // menu resource checks On; the old game started so.
    soundOn = PrfQueryProfileInt(profile, "torvan", "sound", 0);
    autoPause = PrfQueryProfileInt(profile, "torvan", "autopause", 1);
    pointerSteering.setEnabled(PrfQueryProfileInt(profile, "torvan", "mouse", 0) != 0);
    startZoom = PrfQueryProfileInt(profile, "torvan", "zoom", 1);
    PrfCloseProfile(profile);
    // A verification plays as fast as it can, silently, and never waits on a box.
    if (player.verifying()) soundOn = 0;

    checkSoundItems();
    checkOptionItems();
    addPictureSetItems();

    if (!player.verifying()) helpInstance = createHelp(anchorBlock, frameWindow);
    gamepadOpen(clientWindow);
    // The sound device opens once the first picture is up: neither waits for the other.
    afterFirstPaint(clientWindow, [this] {
        if (soundOn != 0) soundPrepare();
    });
    // A pause that a focus loss gave comes back as one in the replay.
    player.pauseHandler = [this](bool pause) {
        if (pause) {
            pausePlay();
        } else {
            resumePlay();
        }
    };
    player.begin();
}

int32_t GameWindow::onPaint(MPARAM, MPARAM) {
    if (firstPaint) {
        fitFrameToClient(frameWindow, layout::screenWidth, layout::screenHeight);
        // Around the frame's centre, as large as the screen allows.
        if (startZoom > 1) WinSetClientZoom(clientWindow, startZoom);
        standBesideTheGame();
        firstPaint = false;
    }
    HPS hps = WinBeginPaint(clientWindow, NULLHANDLE, nullptr);
    POINTL points[3] = {{0, 0}, {layout::screenWidth, layout::screenHeight}, {0, 0}};
    GpiBitBlt(hps, screenSurface.presentationSpace, 3, points, ROP_SRCCOPY, BBO_IGNORE);
    WinEndPaint(hps);
    return 0;
}

void GameWindow::onDestroy(MPARAM, MPARAM) {
    // The replay started from the hall closes with this window.
    hallScreen.endReplay();
    hallScreen.close();
    gamepadClose();
    selectFont(screenSurface.presentationSpace, nullptr, 0, 0);
}
