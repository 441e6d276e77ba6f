// SPDX-License-Identifier: MIT
#include "helpviewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "helpbrowser.h"

namespace {

// The parent owns the button, so the constructor can keep plain local pointers and nothing here
// deletes them.
QToolButton* button(const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

// The browser is made in the initialiser list because the connections below need it. No parent
// widget is passed to QWidget, so the viewer is a window of its own.
HelpViewer::HelpViewer(const HelpLibrary* library, const QString& title)
    : browser_(new HelpBrowser(library, this)) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("helpViewer"));
    browser_->setObjectName(QStringLiteral("helpText"));

    QToolButton* back = button(QStringLiteral("Back"), this);
    QToolButton* forward = button(QStringLiteral("Forward"), this);
    QToolButton* index = button(QStringLiteral("Index"), this);
    QToolButton* usingHelp = button(QStringLiteral("Using help"), this);
    back->setObjectName(QStringLiteral("helpBack"));
    forward->setObjectName(QStringLiteral("helpForward"));
    // A new browser has no history, so both start disabled; the availability signals connected
    // below carry a bool that goes straight into setEnabled.
    back->setEnabled(false);
    forward->setEnabled(false);
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(index, &QToolButton::clicked, this, [this] { showAddress(HelpBrowser::indexAddress()); });
    connect(usingHelp, &QToolButton::clicked, this, [this] { showAddress(HelpBrowser::usingHelpAddress()); });
    // A shortcut on the viewer fires while its own window is active, so F1 pressed in the help
    // leads to the page on using help.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { showAddress(HelpBrowser::usingHelpAddress()); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(index);
    buttons->addWidget(usingHelp);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(480, 400);
}

// Number 0 is free to mean the viewer's own page because links use 0 for plain text; showPanel(91)
// goes to the address of panel 91.
void HelpViewer::showPanel(int number) {
    showAddress(number == 0 ? HelpBrowser::usingHelpAddress() : HelpBrowser::panelAddress(number));
}

void HelpViewer::showIndex() {
    showAddress(HelpBrowser::indexAddress());
}

// The text does not take Esc, so it comes here: the help closes as a dialog does, and the game's
// window gets the keys back.
void HelpViewer::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc closes; with a modifier held it goes on to QWidget like other keys. The
    // window is hidden rather than deleted, as WA_DeleteOnClose is not set, so showAddress can
    // bring it back.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The page is set before show, so a closed window reappears with the new content. The explicit
// HtmlResource keeps QTextBrowser from guessing the type from the address. Going through setSource
// also records the page in the history that Back and Forward use. For a window already open, show
// changes nothing, and raise and activateWindow bring it to the front.
void HelpViewer::showAddress(const QUrl& address) {
    browser_->setSource(address, QTextDocument::HtmlResource);
    show();
    raise();
    activateWindow();
}
