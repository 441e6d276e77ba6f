// SPDX-License-Identifier: MIT
#include "helplibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <set>

#include "platform/regular_file.h"
#include "platform/trace.h"

namespace {

// Reads help text into panels in two passes. The first goes line by line, with the current panel
// and an open-paragraph flag deciding where text lands; the second checks links once all panel
// numbers are known, so a link may point forward. parse() itself never fails: it drops what it
// cannot use and reports it through Problems, while load() decides whether a file counts as a
// library.
constexpr int largestPanelNumber = 0xFFFF;
// A broken file must not flood the trace.
constexpr int reportedProblemsCap = 20;

class Problems {
public:
    explicit Problems(const QString& name) : name_(name.toStdString()) {}
    void report(int line, const QString& what) {
        ++count_;
        // The 20th problem is the last one traced and carries the closing note; later ones only
        // raise the count.
        if (count_ > reportedProblemsCap) return;
        std::string text = name_;
        if (line > 0) text += " line " + std::to_string(line);
        text += ": " + what.toStdString();
        if (count_ == reportedProblemsCap) text += " (further problems not reported)";
        trace(("help: " + text + "\n").c_str());
    }

private:
    std::string name_;
    int count_ = 0;
};

// A decimal panel number in 1..65535, or 0.
int panelNumber(QStringView text) {
    // Five digits at most keep the sum within an int. "70000" passes this test and is refused by
    // the range check at the end, while "00091" gives 91.
    if (text.isEmpty() || text.size() > 5) return 0;
    int number = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return 0;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number <= largestPanelNumber ? number : 0;
}

// Splits a body line into text and links; false when a link is malformed.
bool spansOf(QStringView line, std::vector<HelpSpan>* spans) {
    // "See [[202|a link]]." becomes the text "See ", the label "a link" with link 202, and the
    // text ".". On false the spans found so far stay in the vector, so the caller must discard
    // them.
    while (!line.isEmpty()) {
        const qsizetype open = line.indexOf(u"[[");
        if (open < 0) {
            spans->push_back({line.toString(), 0});
            return true;
        }
        if (open > 0) spans->push_back({line.left(open).toString(), 0});
        const qsizetype close = line.indexOf(u"]]", open + 2);
        if (close < 0) return false;
        const QStringView inside = line.mid(open + 2, close - open - 2);
        const qsizetype bar = inside.indexOf(u'|');
        if (bar < 0) return false;
        const int target = panelNumber(inside.left(bar));
        const QStringView label = inside.mid(bar + 1).trimmed();
        // A "[[" inside the label means that an earlier link was never closed, as in "[[12|a
        // [[13|b]]".
        if (target == 0 || label.isEmpty() || label.contains(u"[[")) return false;
        spans->push_back({label.toString(), target});
        line = line.mid(close + 2);
    }
    return true;
}

}  // namespace

HelpLibrary HelpLibrary::parse(const QByteArray& bytes, const QString& name) {
    HelpLibrary library;
    Problems problems(name);
    std::set<int> numbers;
    std::vector<int> panelLines;
    HelpPanel* panel = nullptr;
    bool inSkippedPanel = false;
    bool paragraphOpen = false;

    // Must outlive the loop: the lines are views into this string, not copies.
    const QString text = QString::fromUtf8(bytes);
    int lineNumber = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++lineNumber;
        if (line.endsWith(u'\r')) line.chop(1);
        // Skipped before the paragraph flag is touched, so a comment between two lines does not
        // split their paragraph.
        if (line.startsWith(u'#')) continue;
        if (line.startsWith(u'.')) {
            paragraphOpen = false;
            if (!(line.startsWith(u".panel ") || line == u".panel")) {
                problems.report(lineNumber, "unknown directive, line skipped");
                continue;
            }
            // Leaves the previous panel before the new line is checked; otherwise the body of a
            // refused panel would be added to the one above. inSkippedPanel keeps that body from
            // being reported line by line.
            panel = nullptr;
            inSkippedPanel = true;
            const QStringView rest = line.mid(7).trimmed();
            const qsizetype space = rest.indexOf(u' ');
            const int number = panelNumber(space < 0 ? rest : rest.left(space));
            const QStringView title = space < 0 ? QStringView() : rest.mid(space + 1).trimmed();
            if (number == 0 || title.isEmpty()) {
                problems.report(lineNumber, "malformed .panel line, panel skipped");
                continue;
            }
            if (!numbers.insert(number).second) {
                problems.report(lineNumber, QString("panel %1 repeats, skipped").arg(number));
                continue;
            }
            library.panels_.push_back(HelpPanel{number, title.toString(), {}});
            panelLines.push_back(lineNumber);
            // Points into the vector, which may move its elements as it grows; the pointer is
            // therefore taken anew after each push.
            panel = &library.panels_.back();
            inSkippedPanel = false;
            continue;
        }
        if (line.trimmed().isEmpty()) {
            paragraphOpen = false;
            continue;
        }
        if (panel == nullptr) {
            if (!inSkippedPanel) problems.report(lineNumber, "text outside a panel, line skipped");
            continue;
        }
        const bool item = line.startsWith(u"- ");
        std::vector<HelpSpan> spans;
        if (!spansOf((item ? line.mid(2) : line).trimmed(), &spans)) {
            problems.report(lineNumber, "malformed link, line skipped");
            continue;
        }
        // A list item always starts a block and leaves it open, so plain lines that follow are
        // joined to the item until a blank line or a directive.
        if (item || !paragraphOpen) {
            panel->blocks.push_back(HelpBlock{item, {}});
            paragraphOpen = true;
        } else {
            panel->blocks.back().spans.push_back({QStringLiteral(" "), 0});
        }
        auto& blockSpans = panel->blocks.back().spans;
        blockSpans.insert(blockSpans.end(), spans.begin(), spans.end());
    }

    for (std::size_t i = 0; i < library.panels_.size(); ++i) {
        for (HelpBlock& block : library.panels_[i].blocks) {
            for (HelpSpan& span : block.spans) {
                if (span.link != 0 && numbers.count(span.link) == 0) {
                    // Spans do not keep their line, so the report names the line of the panel's
                    // heading, held in panelLines at the same index.
                    problems.report(panelLines[i],
                                    QString("panel %1 links to missing panel %2, shown as text")
                                        .arg(library.panels_[i].number)
                                        .arg(span.link));
                    span.link = 0;
                }
            }
        }
    }
    return library;
}

bool HelpLibrary::load(const QString& path, HelpLibrary* out) {
    std::string bytes;
    const platform_file::OpenStatus status =
        platform_file::readRegularFile(QFile::encodeName(path).constData(), sizeCap, bytes);
    if (status == platform_file::OpenStatus::TooLarge) {
        trace(("help: " + path.toStdString() + " is too large for a help library\n").c_str());
        return false;
    }
    if (status != platform_file::OpenStatus::Opened) {
        trace(("help: " + path.toStdString() + " cannot be read: " + platform_file::describe(status) + "\n")
                  .c_str());
        return false;
    }
    *out = parse(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), QFileInfo(path).fileName());
    // By now *out has been replaced, even if the result is false; the read failures above leave it
    // untouched.
    if (out->panels_.empty()) {
        trace(("help: " + path.toStdString() + " holds no panel\n").c_str());
        return false;
    }
    return true;
}

const HelpPanel* HelpLibrary::panel(int number) const {
    // The pointer returned leads into panels_ and holds only while the library stays unchanged.
    for (const HelpPanel& p : panels_) {
        if (p.number == number) return &p;
    }
    return nullptr;
}
