// SPDX-License-Identifier: MIT
// Help services: a help instance showing panels of a help library for a frame.
#pragma once

#include "platform/os2def.h"

struct HELPTABLE;
using PHELPTABLE = HELPTABLE*;

struct HELPINIT {
    ULONG cb;
    ULONG ulReturnCode;
    PSZ pszTutorialName;
    PHELPTABLE phtHelpTable;
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PSZ pszHelpWindowTitle;
    ULONG fShowPanelId;
    PSZ pszHelpLibraryName;
};
using PHELPINIT = HELPINIT*;

// The record's size as the program fills it in.
constexpr ULONG HELPINIT_SIZE = 44;

// A help table given by resource id, as the record carries it.
inline PHELPTABLE PHELPTABLE_FROM_ID(USHORT id) {
    return reinterpret_cast<PHELPTABLE>(static_cast<uintptr_t>(0xFFFF0000u | id));
}

constexpr ULONG HM_DISPLAY_HELP = 0x0222;
constexpr ULONG HM_HELP_INDEX = 0x022A;
constexpr ULONG HM_RESOURCEID = 0;
constexpr ULONG HM_PANELNAME = 1;
constexpr ULONG CMIC_HIDE_PANEL_ID = 0;

// Error codes left in ulReturnCode.
constexpr ULONG HMERR_LOAD_DLL = 0x00001004;
constexpr ULONG HMERR_OPEN_LIB = 0x00001006;
constexpr ULONG HMERR_NO_HELP_TABLE = 0x0000100A;
// The result of HM_DISPLAY_HELP or HM_HELP_INDEX when nothing could be shown.
constexpr ULONG HMERR_PANEL_NOT_FOUND = 0x00001031;

// Loads the help library and tables of the record; 0 (and a return code) when it cannot.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT init);
// Connects a help instance to a frame (F1 and the menu's highlighted item then show help).
BOOL WinAssociateHelpInstance(HWND helpInstance, HWND frame);
// Closes a help instance and its viewer.
BOOL WinDestroyHelpInstance(HWND helpInstance);
