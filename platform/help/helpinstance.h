// SPDX-License-Identifier: MIT
// One help instance: a loaded help library, the program's help table and the viewer window,
// shown on request or by F1 in the frames it is associated with.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "helplibrary.h"
#include "platform/os2def.h"
#include "platform/resources.h"

class HelpKeyFilter;
class HelpViewer;
class QWidget;

class HelpInstance {
public:
    HelpInstance(HWND handle, HelpLibrary library, QString title, const HelpTableTemplate* table);
    ~HelpInstance();
    HelpInstance(const HelpInstance&) = delete;
    HelpInstance& operator=(const HelpInstance&) = delete;

    // The instance of a handle, or null.
    static HelpInstance* find(HWND handle);
    // Closes every instance's viewer: widgets must go before the application does.
    static void releaseAllWidgets();

    // Shows a panel (0: the viewer's panel on using help); false when the library has no such
    // panel (the viewer then says so) or no window can be shown.
    bool display(int panel);
    // Shows the index of the library's panels; false when no window can be shown.
    bool showIndex();
    // F1 in an associated frame: the extended help panel of the help table.
    void showExtendedHelp();
    // F1 on a highlighted menu item: the item's panel from the help subtable, else extended help.
    void showItemHelp(USHORT item);
    // Attaches F1 handling to a frame's widget and its menus.
    void associate(QWidget* frame);
    // Closes the viewer and detaches from the frames (before the application goes).
    void releaseWidgets();

private:
    // The viewer, made on first use; null without a widget application.
    HelpViewer* viewer();
    const HelpTableEntry* tableEntry() const;

    HWND handle_;
    HelpLibrary library_;
    QString title_;
    const HelpTableTemplate* table_;
    QPointer<HelpViewer> viewer_;
    std::vector<QPointer<HelpKeyFilter>> filters_;
};

namespace platform_internal {
// Answers a message sent to a help instance's handle; false when hwnd is none.
bool helpInstanceMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result);
}  // namespace platform_internal
