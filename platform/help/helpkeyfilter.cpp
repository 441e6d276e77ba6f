// SPDX-License-Identifier: MIT
#include "helpkeyfilter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include "helpinstance.h"

HelpKeyFilter::HelpKeyFilter(HWND instance, QObject* frame) : QObject(frame), instance_(instance) {}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
    HelpInstance* instance = HelpInstance::find(instance_);
    if (instance == nullptr) return false;
    // The release goes nowhere either: the program never saw the press.
    if (event->type() == QEvent::KeyRelease) return true;

    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        QAction* item = menu->activeAction();
        if (item == nullptr || item->menu() != nullptr) return true;
        const auto id = static_cast<USHORT>(item->data().toUInt());
        // Close the menus first, so that help does not open behind them.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        instance->showItemHelp(id);
        return true;
    }
    instance->showExtendedHelp();
    return true;
}
