// SPDX-License-Identifier: MIT
// The installed help library as the help service's own reader sees it: every panel in file
// order and every link, each leading to a panel that exists.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <vector>

#include "helplibrary.h"

namespace {

// Counts panels and links in the raw text with its own patterns, then loads the same file through
// HelpLibrary and compares the two panel by panel. The raw scan supplies the expected numbers, so
// a panel or link dropped by the reader shows up as a difference.
TEST(HelpReader, ReadsEveryPanelAndEveryLinkOfTheLibrary) {
    const QString path = QStringLiteral(TORVAN_DATA_DIR "/TORVAN.HLP");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<int> numbers;
    std::vector<int> linksPerPanel;
    static const QRegularExpression panelLine(QStringLiteral("^\\.panel ([0-9]+) "));
    static const QRegularExpression link(QStringLiteral("\\[\\[[0-9]+\\|[^\\]|]+\\]\\]"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) continue;
        const auto match = panelLine.match(line);
        if (match.hasMatch()) {
            numbers.push_back(match.captured(1).toInt());
            // Both vectors grow together, so index i means the same panel in each.
            linksPerPanel.push_back(0);
        } else if (!linksPerPanel.empty()) {
            // Links count towards the latest panel; lines before the first one are passed over, as
            // back() needs an element.
            for (auto it = link.globalMatch(line); it.hasNext(); it.next()) ++linksPerPanel.back();
        }
    }

    HelpLibrary library;
    ASSERT_TRUE(HelpLibrary::load(path, &library));
    // Fatal on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(library.panels().size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        const HelpPanel& panel = library.panels()[i];
        EXPECT_EQ(panel.number, numbers[i]) << "panels keep their file order";
        EXPECT_FALSE(panel.title.isEmpty()) << panel.number;
        EXPECT_FALSE(panel.blocks.empty()) << panel.number;
        int links = 0;
        for (const HelpBlock& block : panel.blocks) {
            for (const HelpSpan& span : block.spans) {
                // A link of 0 marks a span that leads nowhere, so it is left out of the count.
                if (span.link == 0) continue;
                ++links;
                EXPECT_NE(library.panel(span.link), nullptr) << panel.number << " links to " << span.link;
                EXPECT_FALSE(span.text.trimmed().isEmpty()) << panel.number;
            }
        }
        EXPECT_EQ(links, linksPerPanel[i]) << "panel " << panel.number << " lost a link";
    }
}

}  // namespace
