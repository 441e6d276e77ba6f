// SPDX-License-Identifier: MIT
// Help in the browser: the instance reads its help library from the data folder and hands its
// text to the page, which shows the panels as page elements with their links; F1 (over the
// client, or over an item of the page's menu) shows the table's panel, as on the desktop.
#include <emscripten.h>

#include <map>
#include <memory>
#include <string>

#include "platform/handle_table.h"
#include "platform/help.h"
#include "platform/regular_file.h"
#include "platform/resources.h"
#include "platform/trace.h"
#include "window_internal.h"

// Connects the program's help calls to the web page, which holds the library text and draws the
// panels. Creating an instance resolves the help table, reads the library and passes its text to
// the page; on this side an instance keeps just the table. Requests then arrive by two routes:
// messages sent to the instance's handle go through answer, and F1 goes through showHelpFor once
// an instance has been associated. Both look the handle up in the same table of instances, so a
// handle must be created first and stops working when destroyed.
EM_JS(void, torvan_page_help_library, (const char* text, int length, const char* title), {
    if (Module.torvanPage) Module.torvanPage.helpLibrary(UTF8ToString(text, length), UTF8ToString(title));
});

// Without a page object the result is 0, which display treats the same as a panel the page could
// not show.
EM_JS(int, torvan_page_help_panel, (int panel),
      { return Module.torvanPage ? Module.torvanPage.showHelpPanel(panel) : 0; });

EM_JS(void, torvan_page_help_index, (), {
    if (Module.torvanPage) Module.torvanPage.showHelpIndex();
});

namespace {

constexpr HWND firstHelpHandle = 0x7E000001;
// The largest library file read, as on the desktop.
constexpr std::size_t librarySizeCap = 1 << 20;

// A null table is allowed: the instance still answers messages, but F1 then has nothing to look
// up.
struct Instance {
    const HelpTableTemplate* table = nullptr;
};

HandleTable<Instance, HWND>& instances() {
    static HandleTable<Instance, HWND> all(firstHelpHandle);
    return all;
}

// The page decides whether the panel exists; a false result lets answer report
// HMERR_PANEL_NOT_FOUND.
bool display(int panel) {
    if (torvan_page_help_panel(panel) != 0) return true;
    trace(("help: panel " + std::to_string(panel) + " is not in the library\n").c_str());
    return false;
}

// Only the first entry is used, so it stands for the program's single main window; a missing or
// empty table gives null.
const HelpTableEntry* tableEntry(const Instance& instance) {
    const HelpTableTemplate* table = instance.table;
    if (table == nullptr || table->count <= 0 || table->entries == nullptr) return nullptr;
    return &table->entries[0];
}

// F1: the panel of the page menu's item under the pointer (0: none), else the window's own.
void showHelpFor(HWND instanceHandle, USHORT item) {
    Instance* instance = instances().find(instanceHandle);
    if (instance == nullptr) return;
    const HelpTableEntry* entry = tableEntry(*instance);
    if (entry == nullptr) return;
    // An item that the subtable does not list, or an entry without a subtable, falls through to
    // the extended panel below.
    if (item != 0) {
        if (const HelpSubtableTemplate* subtable = programHelpSubtableResource(entry->subtableId)) {
            for (int i = 0; i < subtable->count; ++i) {
                if (subtable->entries[i].itemId == item) {
                    display(subtable->entries[i].panel);
                    // A listed item ends the search even if its panel could not be shown; the
                    // extended panel is not put in its place.
                    return;
                }
            }
        }
    }
    if (entry->extendedPanel != 0) display(entry->extendedPanel);
}

// The instance that F1 speaks for, one at a time. The key callback reads it at each key press, so
// a later association takes over from the earlier one.
HWND associated = NULLHANDLE;

// False means the handle is not a help instance, and result is left untouched. For a known
// instance the answer is true even for an unhandled message, whose result stays 0.
bool answer(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result) {
    if (instances().find(hwnd) == nullptr) return false;
    *result = MRFROMLONG(0);
    switch (msg) {
        case HM_DISPLAY_HELP:
            if (LONGFROMMP(mp2) != HM_RESOURCEID) {
                TRACE_ONCE("help: HM_DISPLAY_HELP by panel name is not supported\n");
                *result = MRFROMLONG(HMERR_PANEL_NOT_FOUND);
            } else if (!display(static_cast<int>(LONGFROMMP(mp1)))) {
                *result = MRFROMLONG(HMERR_PANEL_NOT_FOUND);
            }
            break;
        case HM_HELP_INDEX:
            torvan_page_help_index();
            break;
        default:
            TRACE_ONCE("help: a message the help instance does not handle was sent to it\n");
            break;
    }
    return true;
}

}  // namespace

HWND WinCreateHelpInstance(HAB, PHELPINIT init) {
    platform_internal::setHandleMessageAnswerer(&answer);
    if (init == nullptr) {
        trace("help: WinCreateHelpInstance without an initialisation record\n");
        return NULLHANDLE;
    }
    init->ulReturnCode = 0;
    const HelpTableTemplate* table = nullptr;
    const auto raw = reinterpret_cast<uintptr_t>(init->phtHelpTable);
    // A table given by id has 0xFFFF in its upper half: PHELPTABLE_FROM_ID(5) makes 0xFFFF0005,
    // the mask leaves 0xFFFF0000, and the low 16 bits give back 5. With any other value the
    // instance is created without a table.
    if (raw != 0 && (raw & ~uintptr_t{0xFFFF}) == 0xFFFF0000u) {
        table = programHelpTableResource(static_cast<ULONG>(raw & 0xFFFF));
        if (table == nullptr) {
            init->ulReturnCode = HMERR_NO_HELP_TABLE;
            return NULLHANDLE;
        }
    }
    const std::string name = init->pszHelpLibraryName != nullptr ? init->pszHelpLibraryName : "";
    std::string text;
    // The current folder (the picture set's), then the default installation's.
    for (const std::string& path : {name, "/torvan/" + name}) {
        if (!name.empty() && platform_file::readRegularFile(path.c_str(), librarySizeCap, text) ==
                                 platform_file::OpenStatus::Opened)
            break;
        // The emptiness of text decides below whether a library was found, so remains of a failed
        // read must not stay in it. A file that opens but is empty ends the loop and also counts
        // as not found.
        text.clear();
    }
    if (text.empty()) {
        trace(("help: help library " + name + " not found\n").c_str());
        init->ulReturnCode = HMERR_OPEN_LIB;
        return NULLHANDLE;
    }
    const char* title = init->pszHelpWindowTitle != nullptr ? init->pszHelpWindowTitle : "Help";
    // UTF8ToString makes JavaScript strings during the call, so the page does not depend on the
    // local text afterwards.
    torvan_page_help_library(text.data(), static_cast<int>(text.size()), title);
    return instances().add(Instance{table});
}

BOOL WinAssociateHelpInstance(HWND helpInstance, HWND frame) {
    // The frame is only checked for being present; it is not stored, so F1 help is not tied to a
    // particular frame here.
    if (instances().find(helpInstance) == nullptr || frame == NULLHANDLE) return FALSE;
    associated = helpInstance;
    platform_internal::setHelpKeyAnswerer([](USHORT item) { showHelpFor(associated, item); });
    return TRUE;
}

BOOL WinDestroyHelpInstance(HWND helpInstance) {
    // The association goes before the instance, so the key callback is not left with a destroyed
    // handle. Destroying an instance that is not associated leaves F1 working for the other one.
    if (helpInstance == associated) {
        associated = NULLHANDLE;
        platform_internal::setHelpKeyAnswerer(nullptr);
    }
    return instances().erase(helpInstance) ? TRUE : FALSE;
}
