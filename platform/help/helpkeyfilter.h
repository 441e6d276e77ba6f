// SPDX-License-Identifier: MIT
// Catches F1 in a frame and in its menus and asks the help instance for the matching panel.
#pragma once

#include <QObject>

#include "platform/os2def.h"

class HelpKeyFilter : public QObject {
public:
    // Lives as long as the frame widget it is made for (its parent).
    HelpKeyFilter(HWND instance, QObject* frame);

    bool eventFilter(QObject* watched, QEvent* event) override;

    HWND instance() const { return instance_; }

private:
    HWND instance_;
};
