// SPDX-License-Identifier: MIT
// The help library reader: panels, paragraphs, lists and links, and what it skips.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <string>

#include "helplibrary.h"
#include "tests/support/special_files.h"

namespace {

// Parses help texts and checks both results of the reader: the panels it keeps and the lines it
// writes to stderr about what it skips. Fixtures are read here as bytes, parsed, and turned back
// into source-like text by blockText for comparison. Tests that count problems capture stderr
// around the parse and count its lines, which relies on main setting the trace variable first. A
// fixture that cannot be opened is recorded as a failure and gives empty bytes, so the test goes
// on and its later checks fail too.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(HELP_FIXTURES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Counts line ends, so empty output gives 0 and a last line without an end is not counted.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A block as text, links written [[N|label]] again.
QString blockText(const HelpBlock& block) {
    QString text;
    // Link number 0 marks plain text. A span with link 202 and text "general help" becomes
    // [[202|general help]].
    for (const HelpSpan& span : block.spans) {
        text += span.link != 0 ? QString("[[%1|%2]]").arg(span.link).arg(span.text) : span.text;
    }
    return (block.listItem ? "- " : "") + text;
}

TEST(HelpLibraryTest, PanelsParagraphsListsAndLinks) {
    const HelpLibrary library = HelpLibrary::parse(fixture("TORVAN.HLP"), "TORVAN.HLP");
    // Stops the test on a wrong size, because the loop below indexes four panels.
    ASSERT_EQ(library.panels().size(), 4u);
    const int numbers[] = {91, 201, 202, 203};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(library.panels()[i].number, numbers[i]);

    const HelpPanel* playing = library.panel(91);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->title, "Playing the test game");
    ASSERT_EQ(playing->blocks.size(), 3u);
    EXPECT_EQ(blockText(playing->blocks[0]), "The test game has a paddle and a ball.");
    EXPECT_EQ(blockText(playing->blocks[1]), "- Press Enter to start.");
    EXPECT_EQ(blockText(playing->blocks[2]), "- Read the [[202|general help]] or the [[201|index help]].");
    // Markup characters stay in the span as they were written; the reader neither interprets nor
    // escapes them.
    EXPECT_EQ(library.panel(202)->blocks[0].spans[0].text,
              "Text with <b>markup</b> & \"entities\" shown as text.");
    EXPECT_EQ(library.panel(5), nullptr);
}

// A library saved by another editor: Windows line ends, a byte order mark, or both.
TEST(HelpLibraryTest, LineEndsAndByteOrderMarkReadAsThePlainFile) {
    const QByteArray plain = fixture("TORVAN.HLP");
    QByteArray crlf = plain;
    crlf.replace("\n", "\r\n");
    // The three bytes of the UTF-8 byte order mark. They stand before the first directive, so a
    // reader that kept them would not see that line start with a dot.
    const QByteArray bom = "\xEF\xBB\xBF";
    const HelpLibrary expected = HelpLibrary::parse(plain, "plain");
    struct Variant {
        const char* name;
        QByteArray text;
    };
    const Variant variants[] = {{"crlf", crlf}, {"bom", bom + plain}, {"bomCrlf", bom + crlf}};
    for (const Variant& v : variants) {
        // Each capture has to be ended by GetCapturedStderr before the next one starts, as
        // googletest allows one at a time for a stream.
        testing::internal::CaptureStderr();
        const HelpLibrary library = HelpLibrary::parse(v.text, v.name);
        // Reading the variant correctly is not enough: it must not be reported as a problem
        // either.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << v.name;
        ASSERT_EQ(library.panels().size(), expected.panels().size()) << v.name;
        for (std::size_t i = 0; i < expected.panels().size(); ++i) {
            const HelpPanel& want = expected.panels()[i];
            const HelpPanel& got = library.panels()[i];
            EXPECT_EQ(got.number, want.number) << v.name;
            EXPECT_EQ(got.title, want.title) << v.name;
            ASSERT_EQ(got.blocks.size(), want.blocks.size()) << v.name;
            for (std::size_t b = 0; b < want.blocks.size(); ++b) {
                EXPECT_EQ(blockText(got.blocks[b]), blockText(want.blocks[b])) << v.name;
            }
        }
    }
}

TEST(HelpLibraryTest, PanelNumbersRunFromOneTo65535) {
    struct Case {
        const char* number;
        int expected;  // 0: the panel is skipped
    };
    // The limits and both neighbours, leading zeros, and signs, which are refused even in "+1".
    // 4294967387 is 2^32 + 91, so a number cut to 32 bits would pass as 91.
    const Case cases[] = {{"1", 1},     {"65535", 65535}, {"00091", 91},     {"0", 0},  {"00000", 0},
                          {"65536", 0}, {"99999", 0},     {"4294967387", 0}, {"-1", 0}, {"+1", 0}};
    for (const Case& c : cases) {
        const QByteArray text = QByteArray(".panel ") + c.number + " Title\nBody.\n";
        testing::internal::CaptureStderr();
        const HelpLibrary library = HelpLibrary::parse(text, "numbers");
        const std::string traced = testing::internal::GetCapturedStderr();
        if (c.expected == 0) {
            EXPECT_TRUE(library.panels().empty()) << c.number;
            // Exactly one line: the body below a skipped panel must not be reported again as text
            // outside a panel.
            EXPECT_EQ(lineCount(traced), 1) << c.number << ": " << traced;
        } else {
            ASSERT_EQ(library.panels().size(), 1u) << c.number;
            EXPECT_EQ(library.panels()[0].number, c.expected) << c.number;
            // The lookup by number has to agree with the list.
            EXPECT_NE(library.panel(c.expected), nullptr) << c.number;
        }
    }
}

TEST(HelpLibraryTest, ProblemsAreReportedAndSkipped) {
    testing::internal::CaptureStderr();
    const HelpLibrary library = HelpLibrary::parse(fixture("broken.hlp"), "broken.hlp");
    const std::string traced = testing::internal::GetCapturedStderr();

    ASSERT_EQ(library.panels().size(), 2u) << traced;
    const HelpPanel& first = library.panels()[0];
    EXPECT_EQ(first.number, 10);
    EXPECT_EQ(first.title, "First") << "a repeated number must not replace the first panel";
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(blockText(first.blocks[0]), "Kept line.");
    const HelpPanel& second = library.panels()[1];
    EXPECT_EQ(second.number, 12);
    ASSERT_EQ(second.blocks.size(), 1u);
    // The label of the link to a missing panel is kept with link number 0, so blockText writes it
    // without brackets.
    EXPECT_EQ(blockText(second.blocks[0]),
              "A link to a missing panel stays as text. A [[10|good link]] stays a link. Last kept line.");
    // One line for each problem: text outside, repeat, four bad .panel lines, the directive,
    // four broken links and the missing target.
    EXPECT_EQ(lineCount(traced), 12) << traced;
    // The count alone could hide one wrong message behind another, so two messages are also
    // checked by their words.
    EXPECT_NE(traced.find("panel 10 repeats"), std::string::npos) << traced;
    EXPECT_NE(traced.find("missing panel 999"), std::string::npos) << traced;
}

TEST(HelpLibraryTest, JunkNeverCrashesAndFloodsNoTrace) {
    // A fixed seed gives the same junk in every run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray junk(2 << 20, '\0');
    for (char& c : junk) c = static_cast<char>(random());
    // Sprinkle directives and link starts through it, so every path of the reader runs.
    for (int at = 0; at + 16 < junk.size(); at += 997) {
        // Three pieces take turns: offset 0 gets a full panel line and an open link, 997 a panel
        // line that runs on into junk, 1994 a link end and a list item.
        const char* piece =
            (at / 997) % 3 == 0 ? "\n.panel 1 X\n[[" : ((at / 997) % 3 == 1 ? "\n.panel 1" : "]]|\n- ");
        // Copies without the closing zero. The longest piece has 14 bytes, within the 16 that the
        // loop condition keeps free at the end.
        std::memcpy(junk.data() + at, piece, std::strlen(piece));
    }
    testing::internal::CaptureStderr();
    const HelpLibrary library = HelpLibrary::parse(junk, "junk");
    const std::string traced = testing::internal::GetCapturedStderr();
    // Panel 1 is sprinkled in about 700 times as a full line; repeats are skipped, so one panel at
    // most may remain.
    EXPECT_LE(library.panels().size(), 1u);
    // Hundreds of problems must still give no more than 20 lines, so the trace has to be limited
    // for a whole library and not for each problem.
    EXPECT_LE(lineCount(traced), 20) << "a broken file floods the trace";
}

// A library up to the cap is read; a larger one, an empty or missing one, and what is no regular
// file (a folder, a pipe that no one writes, a link to /dev/zero) are refused at once with one trace
// line, and nothing in the folder changes.
TEST(HelpLibraryTest, LoadRefusesHugeEmptyMissingAndSpecialFiles) {
    QTemporaryDir dir;
    const QByteArray panel = ".panel 1 Big\n";
    const QString full = dir.filePath("full.hlp");
    {
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Fills up to exactly sizeCap bytes: the panel line takes 13 and the rest is one long line
        // of x. The block closes the file, which writes it out before it is copied.
        file.write(panel + QByteArray(HelpLibrary::sizeCap - panel.size(), 'x'));
    }
    const QString huge = dir.filePath("huge.hlp");
    ASSERT_TRUE(QFile::copy(full, huge));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // One byte over the cap, so the two files test both sides of the limit.
        file.write("x");
    }
    const QString empty = dir.filePath("empty.hlp");
    // The temporary QFile closes at once and leaves a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString pipe = dir.filePath("pipe.hlp");
    const QString zero = dir.filePath("zero.hlp");
    ASSERT_TRUE(special_files::make(pipe.toStdString(), special_files::Kind::Pipe));
    ASSERT_TRUE(special_files::make(zero.toStdString(), special_files::Kind::ZeroLink));
    // Taken after all the files are made, so that any difference later comes from the loads.
    const std::string before = special_files::record(dir.path().toStdString());
    HelpLibrary library;
    for (const QString& path : {huge, empty, dir.filePath("missing.hlp"), dir.path(), pipe, zero}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(HelpLibrary::load(path, &library)) << path.toStdString();
        EXPECT_EQ(lineCount(testing::internal::GetCapturedStderr()), 1) << path.toStdString();
    }
    EXPECT_EQ(special_files::record(dir.path().toStdString()), before);
    EXPECT_TRUE(HelpLibrary::load(full, &library));
    EXPECT_EQ(library.panels().size(), 1u);
    // Loads into the same object again: four panels and not five show that a load replaces the old
    // ones.
    EXPECT_TRUE(HelpLibrary::load(QStringLiteral(HELP_FIXTURES "/TORVAN.HLP"), &library));
    EXPECT_EQ(library.panels().size(), 4u);
}

}  // namespace

// Sets the trace variable over any value from outside and before a test runs, because the tests
// count the lines written to stderr. That is why the file has a main of its own.
int main(int argc, char** argv) {
    setenv("TORVAN_TRACE", "1", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
