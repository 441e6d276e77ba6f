// SPDX-License-Identifier: MIT
// The text pane of the help viewer: shows the pages of a help library by their "help:" address
// (help:panel/N, help:index, help:using) and keeps the history behind back and forward.
#pragma once

#include <QTextBrowser>
#include <QUrl>

#include "helplibrary.h"

class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(const HelpLibrary* library, QWidget* parent);

    static QUrl panelAddress(int number);
    static QUrl indexAddress();
    static QUrl usingHelpAddress();

    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString pageHtml(const QUrl& address) const;
    QString panelHtml(const HelpPanel& panel) const;
    QString indexHtml() const;

    const HelpLibrary* library_;
};
