// SPDX-License-Identifier: MIT
// The program's menu, icon and help tables.
#include <iterator>

#include "platform/resources.h"
#include "platform/win.h"
#include "resources/icon_svg.h"
#include "resources/menu_ids.h"

namespace {

constexpr MenuTemplateEntry menuEntries[] = {
    {0, "~File", MIT_NONE, 0},
    {1, "~New", MenuNew, 0},
    {1, "A~bout", MenuAbout, 0},
    {0, "~Sound", MIT_NONE, 0},
    {1, "O~n", MenuSoundOn, MIA_CHECKED},
    {1, "O~ff", MenuSoundOff, 0},
    {0, "~Help", MIT_NONE, 0},
    {1, "~Index", MenuHelpIndex, 0},
    {1, "~General", MenuHelpGeneral, 0},
    {1, "~Help For Help", MenuHelpForHelp, 0},
};
constexpr MenuTemplate menu{menuEntries, static_cast<int>(std::size(menuEntries))};

constexpr IconTemplate icon{iconSvg};

constexpr HelpTableEntry helpTableEntries[] = {{HelpTableWindow, HelpSubtable, HelpExtendedPanel}};
constexpr HelpTableTemplate helpTable{helpTableEntries, static_cast<int>(std::size(helpTableEntries))};

constexpr HelpSubtableEntry helpSubtableEntries[] = {{MenuHelpIndex, HelpPanelIndex},
                                                     {MenuHelpGeneral, HelpPanelGeneral},
                                                     {MenuHelpForHelp, HelpPanelForHelp}};
constexpr HelpSubtableTemplate helpSubtable{helpSubtableEntries,
                                            static_cast<int>(std::size(helpSubtableEntries))};

}  // namespace

const MenuTemplate* programMenuResource(ULONG id) {
    return id == 1 ? &menu : nullptr;
}
const IconTemplate* programIconResource(ULONG id) {
    return id == 1 ? &icon : nullptr;
}
const HelpTableTemplate* programHelpTableResource(ULONG id) {
    return id == HelpTable ? &helpTable : nullptr;
}
const HelpSubtableTemplate* programHelpSubtableResource(ULONG id) {
    return id == HelpSubtable ? &helpSubtable : nullptr;
}
