// SPDX-License-Identifier: MIT
// The help window: one panel at a time with links between panels, back, forward and an index.
#pragma once

#include <QWidget>

#include "helplibrary.h"

class HelpBrowser;

class HelpViewer : public QWidget {
public:
    HelpViewer(const HelpLibrary* library, const QString& title);

    // Shows a panel of the library (0: the viewer's own panel on using help) and brings the
    // window up.
    void showPanel(int number);
    // Shows the list of the library's panels and brings the window up.
    void showIndex();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showAddress(const QUrl& address);

    HelpBrowser* browser_;
};
