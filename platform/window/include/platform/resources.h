// SPDX-License-Identifier: MIT
// The program's own resources (menu, icon, help tables), looked up by id. The tables are
// defined by the program (resources/); the services read them when a frame or help instance
// asks for them.
#pragma once

#include "platform/os2def.h"

// One entry of a menu template: a submenu title (depth 0, id MIT_NONE) or an item (depth 1).
// Text uses '~' before the mnemonic letter; a tab parts it from a key shown at the right, which
// only tells the key (the program reads its keys itself). An item of style MIS_SUBMENU opens a
// submenu of the items that follow it at depth 2 (and those WinAddMenuItem adds).
struct MenuTemplateEntry {
    int depth;
    PCSZ text;
    USHORT id;
    USHORT attributes;  // MIA_CHECKED and the like
    USHORT style = 0;   // MIS_SUBMENU
};

struct MenuTemplate {
    const MenuTemplateEntry* entries;
    int count;
};

// Icon art: an SVG document of the program.
struct IconTemplate {
    PCSZ svg;
};

// Help table: a window id and its subtable and extended help panel.
struct HelpTableEntry {
    USHORT windowId;
    USHORT subtableId;
    USHORT extendedPanel;
};

// Help subtable: an item id (menu command) and the panel that explains it.
struct HelpSubtableEntry {
    USHORT itemId;
    USHORT panel;
};

struct HelpTableTemplate {
    const HelpTableEntry* entries;
    int count;
};

struct HelpSubtableTemplate {
    const HelpSubtableEntry* entries;
    int count;
};

// Defined by the program: the menu of the id, or null.
const MenuTemplate* programMenuResource(ULONG id);
// Defined by the program: the icon of the id, or null.
const IconTemplate* programIconResource(ULONG id);
// Defined by the program: the help table of the id, or null.
const HelpTableTemplate* programHelpTableResource(ULONG id);
// Defined by the program: the help subtable of the id, or null.
const HelpSubtableTemplate* programHelpSubtableResource(ULONG id);
