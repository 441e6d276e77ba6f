// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/game_window.h"
#include "platform/datafile.h"
#include "platform/help.h"
#include "platform/prf.h"
#include "platform/sound.h"
#include "platform/win.h"
#include "resources/menu_ids.h"

namespace {

// Kept: the old game's help window title and library name, as they stood.
char helpWindowTitle[] = "TORVAN のヘルプ";
char helpLibraryName[] = "TORVAN.HLP";

}  // namespace

// Kept: -1 for every command, known or not, as the old game answered.
int32_t GameWindow::onCommand(MPARAM mp1, MPARAM) {
    switch (SHORT1FROMMP(mp1)) {
        case MenuNew:
            // What New does depends on the phase: on the title it starts a game, in play or a
            // level intro it restarts through gameCommand, which also ends a pause, and after the
            // ending it leads to the title. While a name is being entered it does nothing, so the
            // entry is not cut off.
            if (phase == PhaseTitle) {
                startNewGame();
            } else if (phase == PhasePlaying || phase == PhaseLevelIntro) {
                gameCommand(GameCommand::Restart);
            } else if (phase == PhaseEnding && !entry.nameEntryActive) {
                showTitle();
            }
            break;
        case MenuAbout:
            // Kept: the old game's About box, word for word.
            WinMessageBox(HWND_DESKTOP, clientWindow, "version 1.11\nprogram Halvorun\npicture DAK", "TORVAN",
                          0, MB_OK | MB_INFORMATION);
            break;
        case MenuSoundOn:
            setSound(1);
            break;
        case MenuSoundOff:
            setSound(0);
            break;
        case MenuHelpGeneral:
            WinSendMsg(helpInstance, HM_DISPLAY_HELP, MPFROMSHORT(HelpPanelGeneral),
                       MPFROMSHORT(HM_RESOURCEID));
            break;
        case MenuHelpIndex:
            WinSendMsg(helpInstance, HM_HELP_INDEX, nullptr, nullptr);
            break;
        case MenuHelpForHelp:
            WinSendMsg(helpInstance, HM_DISPLAY_HELP, nullptr, nullptr);
            break;
        default:
            optionCommand(SHORT1FROMMP(mp1));
            break;
    }
    return -1;
}

// True means the command was dealt with, even if nothing changed, as for the pause option during a
// replay. False is for an unknown id, a set beyond those offered, and any set during a replay.
bool GameWindow::optionCommand(USHORT id) {
    switch (id) {
        case MenuQuit:
            // Posted, not sent, so the menu command is finished before the window starts to close.
            WinPostMsg(clientWindow, WM_CLOSE, nullptr, nullptr);
            return true;
        case MenuLarger:
        case MenuSmaller:
        case MenuFullScreen:
            // The watcher of a replay zooms too, and nothing is stored then.
            zoom(id == MenuLarger    ? ZoomStep::Larger
                 : id == MenuSmaller ? ZoomStep::Smaller
                                     : ZoomStep::FullScreen,
                 !player.active());
            return true;
        case MenuPauseWhenAway:
            if (player.active()) return true;
            autoPause = autoPause != 0 ? 0 : 1;
            storeSetting("autopause", autoPause);
            checkOptionItems();
            flashNotice(autoPause != 0 ? "Pause when away: on" : "Pause when away: off");
            return true;
        case MenuSteerWithMouse:
            toggleMouse();
            return true;
        default:
            break;
    }
    if (id < MenuSetFirst || id > MenuSetLast || player.active()) return false;
    // addPictureSetItems numbers the items in list order, so MenuSetFirst + 2 is pictureSets_[2].
    // The list can be shorter than the id range, hence the test that follows.
    const auto index = static_cast<std::size_t>(id - MenuSetFirst);
    if (index >= pictureSets_.size()) return false;
    if (static_cast<int>(index) == currentPictureSet_) return true;
    // The set is not swapped under the running game: its folder is kept in restartFolder_ before
    // the close is posted.
    restartFolder_ = pictureSets_[index].folder;
    WinPostMsg(clientWindow, WM_CLOSE, nullptr, nullptr);
    return true;
}

// Only stores the list: addPictureSetItems must run after it to fill the menu. current is an index
// into sets; a value that fits none leaves every item unmarked.
void GameWindow::offerPictureSets(std::vector<PictureSetChoice> sets, int current) {
    pictureSets_ = std::move(sets);
    currentPictureSet_ = current;
}

void GameWindow::checkOptionItems() {
    HWND menu = WinWindowFromID(frameWindow, FID_MENU);
    // TRUE has the menu look for the id in its submenus too. In the second parameter the first
    // half is the mask of attributes to change and the second their new state, so attributes other
    // than the check mark stay as they were.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(MenuPauseWhenAway, TRUE),
               MPFROM2SHORT(MIA_CHECKED, autoPause != 0 ? MIA_CHECKED : 0));
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(MenuSteerWithMouse, TRUE),
               MPFROM2SHORT(MIA_CHECKED, pointerSteering.enabled() ? MIA_CHECKED : 0));
}

void GameWindow::addPictureSetItems() {
    HWND menu = WinWindowFromID(frameWindow, FID_MENU);
    // The ids run from MenuSetFirst to MenuSetLast inclusive, hence the + 1. Sets beyond them get
    // no item, as optionCommand would not take their ids for sets.
    const std::size_t count = std::min<std::size_t>(pictureSets_.size(), MenuSetLast - MenuSetFirst + 1);
    for (std::size_t i = 0; i < count; ++i)
        WinAddMenuItem(menu, MenuPictureSet, static_cast<USHORT>(MenuSetFirst + i),
                       pictureSets_[i].name.c_str(),
                       static_cast<int>(i) == currentPictureSet_ ? MIA_CHECKED : 0);
}

// Kept: the switch is written, and the marks set, even when the setting is already in force, and
// the profile handle is not checked: without a profile the setting lasts for this run only.
void GameWindow::setSound(int value) {
    // Set first, as checkSoundItems reads it for the marks.
    soundOn = value;
    if (value != 0) soundPrepare();
    storeSetting("sound", value);
    checkSoundItems();
}

void GameWindow::storeSetting(const char* key, long value) {
    HINI profile = PrfOpenProfile(anchorBlock, settings.profileName.get());
    // A 64-bit long needs at most 21 bytes here: a sign, 19 digits and the closing zero.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    PrfWriteProfileString(profile, "torvan", key, text);
    PrfCloseProfile(profile);
}

void GameWindow::checkSoundItems() {
    HWND menu = WinWindowFromID(WinQueryWindow(clientWindow, QW_PARENT), FID_MENU);
    USHORT chosen = soundOn != 0 ? MenuSoundOn : MenuSoundOff;
    USHORT other = soundOn != 0 ? MenuSoundOff : MenuSoundOn;
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(chosen, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(other, TRUE), MPFROM2SHORT(MIA_CHECKED, 0));
}

HWND GameWindow::createHelp(HAB anchor, HWND frame) {
    HELPINIT init = {};
    init.cb = HELPINIT_SIZE;
    init.ulReturnCode = 0;
    init.pszTutorialName = nullptr;
    init.phtHelpTable = PHELPTABLE_FROM_ID(HelpTable);
    init.hmodHelpTableModule = 0;
    init.hmodAccelActionBarModule = 0;
    init.idAccelTable = 0;
    init.idActionBar = 0;
    init.pszHelpWindowTitle = helpWindowTitle;
    init.fShowPanelId = CMIC_HIDE_PANEL_ID;
    // The data folder's own library first, as the help service looks in the current folder first.
    std::string library = pathInFolder(dataFolder, helpLibraryName);
    std::error_code missing;
    // The error_code form answers false instead of throwing, so a folder that cannot be read falls
    // back to the bare name too.
    if (dataFolder.empty() || !std::filesystem::is_regular_file(library, missing)) library = helpLibraryName;
    // init holds a pointer into library, so the string must not change or go away before
    // WinCreateHelpInstance returns.
    init.pszHelpLibraryName = library.data();

    HWND instance = WinCreateHelpInstance(anchor, &init);
    if (instance == 0 || init.ulReturnCode != 0) {
        // Kept: the old game's error boxes, word for word.
        WinMessageBox(HWND_DESKTOP, frame, "ヘルプインスタンス不良", "エラー", 0, MB_OK | MB_ERROR);
        return 0;
    }
    // The instance serves the frame only once it is tied to it; a failure here gives the caller 0,
    // just as a failed creation does.
    if (!WinAssociateHelpInstance(instance, frame)) {
        WinMessageBox(HWND_DESKTOP, frame, "アソシエイト不良", "エラー", 0, MB_OK | MB_ERROR);
        return 0;
    }
    return instance;
}
