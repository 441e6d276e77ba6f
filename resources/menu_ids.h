// SPDX-License-Identifier: MIT
// Command ids of the items of menu 1: the menu resource gives them to its items and the game
// window answers them. The help subtable maps the help items to their panels by the same ids.
// Then the ids of the help resources: the tables, the window they serve and the panels.
#pragma once

#include "platform/os2def.h"

enum MenuCommand : USHORT {
    MenuNew = 1,
    MenuAbout = 5,
    MenuSoundOn = 7,
    MenuSoundOff = 8,
    MenuHelpGeneral = 31,
    MenuHelpIndex = 32,
    MenuHelpForHelp = 33,
    // Additions after the described items: File's Quit and the Options menu.
    MenuQuit = 40,
    MenuLarger = 41,
    MenuSmaller = 42,
    MenuFullScreen = 43,
    MenuPauseWhenAway = 44,
    MenuSteerWithMouse = 45,
    // The submenu of the picture sets; its items are the default pictures (MenuSetFirst) and the
    // installed sets after it, added when the window is made.
    MenuPictureSet = 46,
    MenuSetFirst = 50,
    MenuSetLast = 79,
};

enum HelpId : USHORT {
    // Help table 80: the frame (window 1) has subtable 90 and the extended help panel 91.
    HelpTable = 80,
    HelpTableWindow = 1,
    HelpSubtable = 90,
    HelpExtendedPanel = 91,
    // The panels of the help items.
    HelpPanelIndex = 201,
    HelpPanelGeneral = 202,
    HelpPanelForHelp = 203,
};
