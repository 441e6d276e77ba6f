// SPDX-License-Identifier: MIT
#include "helpbrowser.h"

#include <QTextDocument>

namespace {

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Address and label are escaped here, so callers pass plain text: "A & B" becomes "A &amp; B".
// Both go into one arg call, so a "%2" inside the address is not taken for a placeholder.
QString link(const QUrl& address, const QString& label) {
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(escaped(address.toString()), escaped(label));
}

// pre-wrap: runs of blanks in the library's text are text too, not markup to collapse.
QString page(const QString& title, const QString& body) {
    // Only the title is escaped; the body must already be HTML, with any library text in it
    // escaped by the caller.
    return QStringLiteral("<html><body style=\"white-space:pre-wrap\"><h2>%1</h2>%2</body></html>")
        .arg(escaped(title), body);
}

}  // namespace

// The library is read anew for each page built, so it must stay valid as long as the browser shows
// pages.
HelpBrowser::HelpBrowser(const HelpLibrary* library, QWidget* parent)
    : QTextBrowser(parent), library_(library) {
    setOpenExternalLinks(false);
}

// pageHtml takes these addresses apart again, so the two must change together.
QUrl HelpBrowser::panelAddress(int number) {
    return QUrl(QStringLiteral("help:panel/%1").arg(number));
}
QUrl HelpBrowser::indexAddress() {
    return QUrl(QStringLiteral("help:index"));
}
QUrl HelpBrowser::usingHelpAddress() {
    return QUrl(QStringLiteral("help:using"));
}

// The browser asks here for the document behind an address, so following a link ends in pageHtml,
// which builds the page on demand.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    // Nothing outside the library is ever fetched: no files, no images, no network.
    if (type != QTextDocument::HtmlResource || name.scheme() != QLatin1String("help")) return {};
    return pageHtml(name);
}

QString HelpBrowser::pageHtml(const QUrl& address) const {
    const QString path = address.path();
    if (path == QLatin1String("index")) return indexHtml();
    if (path == QLatin1String("using")) {
        return page(
            QStringLiteral("Using help"),
            QStringLiteral("<p>Help shows one panel at a time. Underlined words are links: click one "
                           "to go to the panel it names.</p>"
                           "<ul><li>Back returns to the panel shown before; Forward goes again to the "
                           "one you came back from.</li>"
                           "<li>Index lists every panel of the help.</li>"
                           "<li>Press F1 in the game window for help on the game, or on a highlighted "
                           "menu item for help on that command.</li></ul>"
                           "<p>Start with the %1.</p>")
                .arg(link(indexAddress(), QStringLiteral("index"))));
    }
    if (path.startsWith(QLatin1String("panel/"))) {
        bool ok = false;
        // Skips the six characters of "panel/": "panel/12" gives 12. If the rest is not a number,
        // ok is false and the library is not asked.
        const int number = path.mid(6).toInt(&ok);
        if (const HelpPanel* panel = ok ? library_->panel(number) : nullptr) return panelHtml(*panel);
        // The text after "panel/" is shown as it came in the address, hence the escaping.
        return page(QStringLiteral("No such panel"),
                    QStringLiteral("<p>Panel %1 is not in this help. See the %2.</p>")
                        .arg(escaped(path.mid(6)), link(indexAddress(), QStringLiteral("index"))));
    }
    return {};
}

QString HelpBrowser::panelHtml(const HelpPanel& panel) const {
    QString body;
    bool inList = false;
    for (const HelpBlock& block : panel.blocks) {
        // List tags are written only where the kind of block changes: paragraph, item, item,
        // paragraph gives one ul around the two items.
        if (block.listItem != inList) {
            body += block.listItem ? QStringLiteral("<ul>") : QStringLiteral("</ul>");
            inList = block.listItem;
        }
        QString text;
        for (const HelpSpan& span : block.spans) {
            // Link 0 marks plain text, so a span cannot link to a panel numbered 0.
            text += span.link != 0 ? link(panelAddress(span.link), span.text) : escaped(span.text);
        }
        body += (block.listItem ? QStringLiteral("<li>%1</li>") : QStringLiteral("<p>%1</p>")).arg(text);
    }
    // A panel ending in a list item has no later block to close the list.
    if (inList) body += QStringLiteral("</ul>");
    return page(panel.title, body);
}

// Entries keep the library's own order; nothing is sorted here.
QString HelpBrowser::indexHtml() const {
    QString body = QStringLiteral("<ul>");
    for (const HelpPanel& panel : library_->panels()) {
        body += QStringLiteral("<li>%1</li>").arg(link(panelAddress(panel.number), panel.title));
    }
    body += QStringLiteral("</ul>");
    return page(QStringLiteral("Index"), body);
}
