// SPDX-License-Identifier: MIT
// Command ids of the items of menu 1: the menu resource gives them to its items and the game
// window answers them. The help subtable maps the help items to their panels by the same ids.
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
};
