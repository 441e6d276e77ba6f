// SPDX-License-Identifier: MIT
// A help library: numbered panels of plain text with links between them, read from our own
// UTF-8 text format ("TORVAN.HLP"):
//
//   # a comment (in column 1)
//   .panel 91 Title of the panel
//   Lines of a paragraph are joined; a blank line ends the paragraph.
//   - a list item
//   [[202|a link]] to panel 202, shown as "a link".
//
// The reader skips what it cannot use (a malformed line, a panel whose number repeats, a link
// to a missing panel, which is kept as its label) and traces each problem.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct HelpSpan {
    QString text;
    int link = 0;  // the panel it leads to; 0 for plain text
};

struct HelpBlock {
    bool listItem = false;
    std::vector<HelpSpan> spans;
};

struct HelpPanel {
    int number = 0;
    QString title;
    std::vector<HelpBlock> blocks;
};

class HelpLibrary {
public:
    // The largest library file read (the game's own is about 11 KB); a larger one is refused unread.
    static constexpr qint64 sizeCap = 1 << 20;

    // Reads a library's text; name stands for it in the trace lines.
    static HelpLibrary parse(const QByteArray& text, const QString& name);
    // Reads a library file; false, with a trace line, when it cannot be read, is too large or
    // holds no panel.
    static bool load(const QString& path, HelpLibrary* out);

    // The panels in file order.
    const std::vector<HelpPanel>& panels() const { return panels_; }
    // The panel of the number, or null.
    const HelpPanel* panel(int number) const;

private:
    std::vector<HelpPanel> panels_;
};
