// SPDX-License-Identifier: MIT
#include "helpinstance.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "helpkeyfilter.h"
#include "helpviewer.h"
#include "platform/trace.h"

// Turns a request for help into a page in one viewer window. F1 requests look a panel up in the
// help table and end in display(), which, like showIndex(), gets its window from viewer(). The
// viewer keeps a pointer to library_, so the destructor deletes the window before the members go.
// Widgets are watched through QPointer, since the frames or the application may delete them first.
HelpInstance::HelpInstance(HWND handle, HelpLibrary library, QString title, const HelpTableTemplate* table)
    : handle_(handle), library_(std::move(library)), title_(std::move(title)), table_(table) {}

HelpInstance::~HelpInstance() {
    releaseWidgets();
}

void HelpInstance::releaseWidgets() {
    // A filter whose frame has gone reads as null here, and deleting null does nothing. Deleting
    // the viewer empties viewer_ too, so a later request makes a new window.
    for (const QPointer<HelpKeyFilter>& filter : filters_) delete filter.data();
    filters_.clear();
    delete viewer_.data();
}

HelpViewer* HelpInstance::viewer() {
    if (viewer_ != nullptr) return viewer_;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        trace("help: no window can be shown without the window services\n");
        return nullptr;
    }
    // Registers the clean-up once per application object. The pointer empties when that
    // application is destroyed, so a following one gets its own registration.
    static QPointer<QCoreApplication> cleanedUpBy;
    if (cleanedUpBy != QCoreApplication::instance()) {
        cleanedUpBy = QCoreApplication::instance();
        qAddPostRoutine(&HelpInstance::releaseAllWidgets);
    }
    viewer_ = new HelpViewer(&library_, title_);
    return viewer_;
}

bool HelpInstance::display(int panel) {
    HelpViewer* shown = viewer();
    if (shown == nullptr) return false;
    shown->showPanel(panel);
    // Panel 0 is the viewer's own page and is never in the library, so it is no failure.
    if (panel != 0 && library_.panel(panel) == nullptr) {
        trace(("help: panel " + std::to_string(panel) + " is not in the library\n").c_str());
        return false;
    }
    return true;
}

bool HelpInstance::showIndex() {
    HelpViewer* shown = viewer();
    if (shown == nullptr) return false;
    shown->showIndex();
    return true;
}

const HelpTableEntry* HelpInstance::tableEntry() const {
    // The program has one window, and frames here carry no window id to look up: its entry is
    // the table's first.
    if (table_ == nullptr || table_->count <= 0 || table_->entries == nullptr) return nullptr;
    return &table_->entries[0];
}

void HelpInstance::showExtendedHelp() {
    const HelpTableEntry* entry = tableEntry();
    if (entry == nullptr || entry->extendedPanel == 0) {
        trace("help: no extended help panel for this window\n");
        return;
    }
    display(entry->extendedPanel);
}

void HelpInstance::showItemHelp(USHORT item) {
    const HelpTableEntry* entry = tableEntry();
    if (entry == nullptr) {
        trace("help: no help table for this window\n");
        return;
    }
    if (const HelpSubtableTemplate* subtable = programHelpSubtableResource(entry->subtableId)) {
        // The first entry with the item's id wins; an unlisted item falls through to extended
        // help.
        for (int i = 0; i < subtable->count; ++i) {
            if (subtable->entries[i].itemId == item) {
                display(subtable->entries[i].panel);
                return;
            }
        }
    }
    showExtendedHelp();
}

void HelpInstance::associate(QWidget* frame) {
    // A frame has one help instance: a filter already there (this one's or another's) goes.
    for (QObject* child : frame->children()) {
        if (auto* old = dynamic_cast<HelpKeyFilter*>(child)) delete old;
    }
    auto* filter = new HelpKeyFilter(handle_, frame);
    frame->installEventFilter(filter);
    for (QMenu* menu : frame->findChildren<QMenu*>()) menu->installEventFilter(filter);
    // The frame owns the filter as its parent; this list only lets releaseWidgets() remove it
    // earlier.
    filters_.push_back(filter);
}
