// SPDX-License-Identifier: MIT
// The program's menu, icon and help tables.
#include <iterator>

#include "platform/resources.h"
#include "platform/win.h"
#include "resources/icon_svg.h"
#include "resources/menu_ids.h"

namespace {

// The list is flat: the first number is an entry's depth, so an item at 1 belongs to the nearest 0
// above it, and moving a line can move an item to another menu.
constexpr MenuTemplateEntry menuEntries[] = {
    {0, "~File", MIT_NONE, 0},
    {1, "~New", MenuNew, 0},
    {1, "A~bout", MenuAbout, 0},
    {1, "~Quit\tCtrl+Q", MenuQuit, 0},
    {0, "~Sound", MIT_NONE, 0},
    {1, "O~n", MenuSoundOn, MIA_CHECKED},
    {1, "O~ff", MenuSoundOff, 0},
    {0, "~Help", MIT_NONE, 0},
    {1, "~Index", MenuHelpIndex, 0},
    {1, "~General", MenuHelpGeneral, 0},
    {1, "~Help For Help", MenuHelpForHelp, 0},
    // The keys after a tab are shown only; the game reads them itself, as before.
    {0, "~Options", MIT_NONE, 0},
    {1, "~Larger\tCtrl++", MenuLarger, 0},
    {1, "~Smaller\tCtrl+-", MenuSmaller, 0},
    {1, "~Full Screen\tF11", MenuFullScreen, 0},
    {1, "~Pause When Away", MenuPauseWhenAway, 0},
    {1, "Steer With The ~Mouse\tM", MenuSteerWithMouse, 0},
    {1, "Picture ~Set (starts again)", MenuPictureSet, 0, MIS_SUBMENU},
};
// The count is taken from the array, so entries can be added or removed without touching this
// line.
constexpr MenuTemplate menu{menuEntries, static_cast<int>(std::size(menuEntries))};

constexpr IconTemplate icon{iconSvg};

constexpr HelpTableEntry helpTableEntries[] = {{HelpTableWindow, HelpSubtable, HelpExtendedPanel}};
constexpr HelpTableTemplate helpTable{helpTableEntries, static_cast<int>(std::size(helpTableEntries))};

// Each pair is a menu command and its help panel; a new help item needs a pair here besides its
// menu entry.
constexpr HelpSubtableEntry helpSubtableEntries[] = {{MenuHelpIndex, HelpPanelIndex},
                                                     {MenuHelpGeneral, HelpPanelGeneral},
                                                     {MenuHelpForHelp, HelpPanelForHelp}};
constexpr HelpSubtableTemplate helpSubtable{helpSubtableEntries,
                                            static_cast<int>(std::size(helpSubtableEntries))};

}  // namespace

// The lookups hand out pointers to constants that last as long as the program, so callers have
// nothing to free; an unknown id gives null.
const MenuTemplate* programMenuResource(ULONG id) {
    return id == 1 ? &menu : nullptr;
}
const IconTemplate* programIconResource(ULONG id) {
    return id == 1 ? &icon : nullptr;
}
const HelpTableTemplate* programHelpTableResource(ULONG id) {
    return id == HelpTable ? &helpTable : nullptr;
}
// The id asked for here is the one helpTableEntries names as its subtable, so both must keep using
// HelpSubtable.
const HelpSubtableTemplate* programHelpSubtableResource(ULONG id) {
    return id == HelpSubtable ? &helpSubtable : nullptr;
}
