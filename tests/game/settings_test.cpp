// SPDX-License-Identifier: MIT
// The settings file initial.txt: fifteen names and five tint triples, read by position.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"
#include "tests/support/special_files.h"

namespace game_test {
namespace {

// Feeds settings texts to a fresh GameWindow and compares the names and tints it then holds with
// the two tables below, from which the texts are also built. The constructor does the reading, so
// a text has to be written before the window is made. Most cases stop there; the last two groups
// also open the game, to see that bad settings do not keep it from starting. namesOf brings the
// separate name members into file order, so that one comparison finds a name that slipped to
// another place.
const std::vector<std::string> kNames = {"prof.ini", "t.bmp",  "e.bmp",  "c.bmp",  "i0.bmp",
                                         "b0.bmp",   "i1.bmp", "b1.bmp", "i2.bmp", "b2.bmp",
                                         "i3.bmp",   "b3.bmp", "i4.bmp", "b4.bmp", "i5.bmp"};
// The first numbers all differ, so a triple that lands in the wrong level is noticed. 0x000001 is
// printed as a bare 1, which covers a colour without leading zeros.
const LONG kTints[5][3] = {{0x112233, 0x445566, 1},
                           {0xabcdef, 0x000001, 0},
                           {0xff0000, 0x00ff00, 3},
                           {0x0000ff, 0xffffff, 2},
                           {0x773322, 0x102030, 1}};

// The names in the order the game reads them.
std::vector<std::string> namesOf(const GameWindow& game) {
    // The order of this list is the order of the words in the file and of kNames; changing one
    // means changing the others.
    std::vector<std::string> names = {
        game.inspect().settings().profileName.get(), game.inspect().settings().titlePictureName.get(),
        game.inspect().settings().endingPictureName.get(), game.inspect().settings().chipPictureName.get()};
    // Intro and background alternate, so level i has places 4 + 2i and 5 + 2i: level 0 has 4 and
    // 5, level 4 has 12 and 13.
    for (int i = 0; i < 5; ++i) {
        names.push_back(game.inspect().settings().introPictureNames[i].get());
        names.push_back(game.inspect().settings().backgroundPictureNames[i].get());
    }
    // The sixth intro has no background beside it and takes place 14, the last word before the
    // tints.
    names.push_back(game.inspect().settings().introPictureNames[5].get());
    return names;
}

// The third item is written in hex like the colours: the first triple becomes "0x112233 0x445566
// 0x1" with the prefix and "112233 445566 1" without it.
std::string tintText(bool withPrefix, const char* separator) {
    std::string text;
    for (const auto& tint : kTints) {
        for (int item = 0; item < 3; ++item) {
            // The longest number, the prefix with eight digits and the terminator, takes 11 of the
            // 32 characters.
            char number[32];
            std::snprintf(number, sizeof number, withPrefix ? "0x%x" : "%x",
                          static_cast<unsigned>(tint[item]));
            text += number;
            // The separator follows the third number, after the last triple too; inside a triple
            // there is one blank whatever the layout.
            text += item < 2 ? " " : separator;
        }
    }
    return text;
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores.
struct LayoutCase {
    const char* label;
    const char* nameSeparator;
    const char* tintSeparator;
    bool prefix;
};

class SettingsLayout : public GameTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SettingsLayout, ReadsTheSameWhateverTheWhiteSpace) {
    const LayoutCase& layout = GetParam();
    std::string text;
    for (const std::string& name : kNames) text += name + layout.nameSeparator;
    text += tintText(layout.prefix, layout.tintSeparator);
    writeSettingsText(text);

    GameWindow reader(nullptr);
    EXPECT_EQ(namesOf(reader), kNames);
    for (int level = 0; level < 5; ++level)
        for (int item = 0; item < 3; ++item)
            EXPECT_EQ(reader.inspect().settings().levelTints[level][item], kTints[level][item]);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SettingsLayout,
                         ::testing::Values(LayoutCase{"OneLine", " ", " ", true},
                                           LayoutCase{"OnePerLine", "\n", "\n", true},
                                           LayoutCase{"TabsAndCrLf", "\t\r\n", "\r\n", false},
                                           LayoutCase{"NoPrefix", "  ", "\n", false}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(GameTest, SettingsWrittenInTheirUsualLinesAreRead) {
    std::string text = kNames[0] + " " + kNames[1] + " " + kNames[2] + " " + kNames[3] + "\n";
    for (int i = 0; i < 5; ++i) text += kNames[4 + 2 * i] + " " + kNames[5 + 2 * i] + "\n";
    text += kNames[14] + "\n" + tintText(true, "\n");
    writeSettingsText(text);
    GameWindow reader(nullptr);
    EXPECT_EQ(namesOf(reader), kNames);
    EXPECT_EQ(reader.inspect().settings().levelTints[4][0], 0x773322);
}

// length is what the file holds, kept is how many characters must arrive.
struct LongWordCase {
    size_t length;
    size_t kept;
};

class SettingsLongWord : public GameTest, public ::testing::WithParamInterface<LongWordCase> {};

// A word longer than a name buffer is cut; the rest of it is skipped, not read as the next name.
TEST_P(SettingsLongWord, IsCutAndKeepsItsPlace) {
    const std::string longWord(GetParam().length, 'w');
    std::vector<std::string> names = kNames;
    names[1] = longWord;
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    text += tintText(true, "\n");
    writeSettingsText(text);

    GameWindow reader(nullptr);
    std::vector<std::string> expected = kNames;
    expected[1] = std::string(GetParam().kept, 'w');
    EXPECT_EQ(namesOf(reader), expected);
    EXPECT_EQ(reader.inspect().settings().levelTints[0][0], 0x112233);
    EXPECT_EQ(reader.inspect().settings().levelTints[4][2], 1);
}

// 255 characters just fit and 256 is the first length to lose one; 5000 leaves a rest many times
// longer than what is kept.
INSTANTIATE_TEST_SUITE_P(Lengths, SettingsLongWord,
                         ::testing::Values(LongWordCase{255, 255}, LongWordCase{256, 255},
                                           LongWordCase{300, 255}, LongWordCase{5000, 255}));

TEST_F(GameTest, LongLastWordDoesNotSpillIntoTheTints) {
    std::string text;
    for (size_t i = 0; i < 14; ++i) text += kNames[i] + " ";
    text += std::string(400, 'x') + " " + tintText(false, " ");
    writeSettingsText(text);
    GameWindow reader(nullptr);
    EXPECT_EQ(std::string(reader.inspect().settings().introPictureNames[5].get()), std::string(255, 'x'));
    EXPECT_EQ(reader.inspect().settings().levelTints[0][0], 0x112233);
    EXPECT_EQ(reader.inspect().settings().levelTints[1][0], 0xabcdef);
}

TEST_F(GameTest, MissingSettingsLeaveEmptyNamesAndBlackTints) {
    GameWindow reader(nullptr);
    for (const std::string& name : namesOf(reader)) EXPECT_EQ(name, "");
    for (const auto& tint : reader.inspect().settings().levelTints)
        for (LONG item : tint) EXPECT_EQ(item, 0);
}

TEST_F(GameTest, ShortSettingsFillWhatTheyHaveInOrder) {
    writeSettingsText("p.ini t.bmp\ne.bmp");
    GameWindow reader(nullptr);
    std::vector<std::string> expected(15, "");
    expected[0] = "p.ini";
    expected[1] = "t.bmp";
    expected[2] = "e.bmp";
    EXPECT_EQ(namesOf(reader), expected);
    EXPECT_EQ(reader.inspect().settings().levelTints[0][0], 0);
}

TEST_F(GameTest, PartTintTripleKeepsTheNumbersRead) {
    std::string text;
    for (const std::string& name : kNames) text += name + " ";
    text += "0x112233 0x445566 1\n0xabcdef 0x01 oops 5 6";
    writeSettingsText(text);
    GameWindow reader(nullptr);
    EXPECT_EQ(reader.inspect().settings().levelTints[0][1], 0x445566);
    EXPECT_EQ(reader.inspect().settings().levelTints[1][0], 0xabcdef);
    EXPECT_EQ(reader.inspect().settings().levelTints[1][1], 1);
    EXPECT_EQ(reader.inspect().settings().levelTints[1][2], 0);
    EXPECT_EQ(reader.inspect().settings().levelTints[2][0], 0);
}

// Each level's triple is a read of its own: a lone sign fails its level's read after taking the
// sign, and the next level's read goes on from the numbers after it.
TEST_F(GameTest, FailedTintReadDoesNotStopTheNextLevels) {
    std::string text;
    for (const std::string& name : kNames) text += name + " ";
    text += "0x112233 0x445566 1\n- 0xabcdef 0x01 0\n0xff0000 0x00ff00 3\n0x0000ff 0xffffff 2\n";
    writeSettingsText(text);
    GameWindow reader(nullptr);
    EXPECT_EQ(reader.inspect().settings().levelTints[0][0], 0x112233);
    for (LONG item : reader.inspect().settings().levelTints[1]) EXPECT_EQ(item, 0);
    EXPECT_EQ(reader.inspect().settings().levelTints[2][0], 0xabcdef);
    EXPECT_EQ(reader.inspect().settings().levelTints[2][1], 1);
    EXPECT_EQ(reader.inspect().settings().levelTints[2][2], 0);
    EXPECT_EQ(reader.inspect().settings().levelTints[3][0], 0xff0000);
    EXPECT_EQ(reader.inspect().settings().levelTints[3][2], 3);
    EXPECT_EQ(reader.inspect().settings().levelTints[4][0], 0x0000ff);
    EXPECT_EQ(reader.inspect().settings().levelTints[4][1], 0xffffff);
    EXPECT_EQ(reader.inspect().settings().levelTints[4][2], 2);
}

// A settings file of up to 64 KiB is read; a larger one is not read at all, so it cannot be
// half-read: its names stay empty, with one trace line.
TEST_F(GameTest, SettingsUpToTheirCapAreReadAndLargerOnesRefusedWhole) {
    std::string text;
    for (const std::string& name : kNames) text += name + "\n";
    text += tintText(true, "\n");
    for (const size_t size : {GameWindow::settingsFileCap, GameWindow::settingsFileCap + 1}) {
        SCOPED_TRACE(size);
        std::string padded = text;
        padded.resize(size, ' ');
        writeSettingsText(padded);
        testing::internal::CaptureStderr();
        GameWindow reader(nullptr);
        const std::string traced = testing::internal::GetCapturedStderr();
        if (size == GameWindow::settingsFileCap) {
            EXPECT_EQ(namesOf(reader), kNames);
            EXPECT_EQ(reader.inspect().settings().levelTints[4][0], 0x773322);
            EXPECT_EQ(traced.find("initial.txt"), std::string::npos) << traced;
        } else {
            EXPECT_EQ(namesOf(reader), std::vector<std::string>(15, ""));
            EXPECT_EQ(reader.inspect().settings().levelTints[0][0], 0);
            EXPECT_NE(traced.find("initial.txt not read: larger than allowed; the settings stay empty\n"),
                      std::string::npos)
                << traced;
        }
    }
}

// An initial.txt that is no regular file is not waited on nor read: a pipe without a writer, a
// link to /dev/zero, a folder, a file far beyond the cap. The game starts with empty settings and
// one trace line, and no file changes.
class SpecialSettingsFile : public GameTest, public ::testing::WithParamInterface<special_files::Kind> {};

// Kept: the start-up trace "constructer finish." follows, word for word.
TEST_P(SpecialSettingsFile, GivesEmptySettingsAndOneTraceLine) {
    std::string valid;
    for (const std::string& name : kNames) valid += name + " ";
    ASSERT_TRUE(special_files::make(folder + "/initial.txt", GetParam(), uint64_t{1} << 30, valid));
    const std::string before = special_files::record(folder);
    testing::internal::CaptureStderr();
    {
        GameWindow reader(nullptr);
        EXPECT_EQ(namesOf(reader), std::vector<std::string>(15, ""));
        for (const auto& tint : reader.inspect().settings().levelTints)
            for (LONG item : tint) EXPECT_EQ(item, 0);
    }
    const std::string traced = testing::internal::GetCapturedStderr();
    const std::string reason =
        GetParam() == special_files::Kind::OverLarge ? "larger than allowed" : "not a regular file";
    EXPECT_EQ(traced, "initial.txt not read: " + reason + "; the settings stay empty\nconstructer finish.\n");
    EXPECT_EQ(special_files::record(folder), before);

    openGame();
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(windowPel(0, 5), qRgb(0, 255, 0));
    closeGame();
    EXPECT_EQ(special_files::record(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialSettingsFile, ::testing::ValuesIn(special_files::allKinds()),
                         [](const auto& test) { return std::string(special_files::nameOf(test.param)); });

// Every kind of broken settings file still gives a game that starts on its title screen.
class BrokenSettings : public GameTest, public ::testing::WithParamInterface<const char*> {};

// "missing" matches no branch, so that case starts without a settings text.
TEST_P(BrokenSettings, GameStillStarts) {
    const std::string kind = GetParam();
    if (kind == "empty") {
        writeSettingsText("");
    } else if (kind == "short") {
        writeSettingsText("only-a-profile.ini\n");
    } else if (kind == "binary") {
        // The fixed seed gives the same 20000 bytes on every run. They are fewer than the cap, so
        // they are read and not refused.
        std::mt19937 random(7);
        std::string bytes;
        for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
        writeSettingsText(bytes);
    }
    openGame();
    // Random bytes can form words of any length, so the only rule for a name is that it fits its
    // buffer: 255 characters and the terminator.
    for (const std::string& name : namesOf(*game)) EXPECT_LT(name.size(), 256u);
    EXPECT_EQ(view().phase(), PhaseTitle);
    // The title falls back to its green gradient: column 0 is full green.
    EXPECT_EQ(windowPel(0, 5), qRgb(0, 255, 0));
    // The first Return leads from the title to the level intro, the second into play, so broken
    // settings must not stop a level from starting either.
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhasePlaying);
}

// The data folder is a value: initial.txt and every picture it names come from the folder the
// window is given, relative or not, whatever the current folder holds; an absolute name stays.
TEST_F(GameTest, SettingsAndPicturesComeFromTheDataFolder) {
    const QRgb currentColour = qRgb(200, 40, 40);
    const QRgb givenColour = qRgb(40, 40, 200);
    const QRgb absoluteColour = qRgb(40, 200, 40);
    Settings here;
    writeSettings(here);
    ASSERT_TRUE(writeBmp(folder + "/title.bmp", solidPicture(420, 416, currentColour)));
    ASSERT_TRUE(writeBmp(folder + "/back0.bmp", solidPicture(420, 416, currentColour)));
    ASSERT_TRUE(std::filesystem::create_directories(folder + "/set/sub"));
    ASSERT_TRUE(writeBmp(folder + "/set/sub/title.bmp", solidPicture(420, 416, givenColour)));
    ASSERT_TRUE(writeBmp(folder + "/set/sub/mine.bmp", solidPicture(420, 416, givenColour)));
    ASSERT_TRUE(writeBmp(folder + "/elsewhere.bmp", solidPicture(420, 416, absoluteColour)));
    Settings given;
    given.profile = folder + "/set-profile.ini";
    given.chip = "missing-chip.bmp";
    given.background[0] = "mine.bmp";
    given.intro[0] = folder + "/elsewhere.bmp";
    {
        std::ofstream file(folder + "/set/sub/initial.txt", std::ios::binary);
        file << given.text();
    }

    // The title, the first intro and the first background, as shown.
    struct Shown {
        QRgb title, intro, background;
    };
    const auto play = [&] {
        openGame();
        Shown shown{windowPel(400, 10), 0, 0};
        tapKey(Qt::Key_Return);
        EXPECT_EQ(view().phase(), PhaseLevelIntro);
        shown.intro = windowPel(0, 5);
        tapKey(Qt::Key_Return);
        EXPECT_EQ(view().phase(), PhasePlaying);
        shown.background = pel(surfacePicture(view().backgroundSurface()), 2, 2);
        closeGame();
        return shown;
    };
    dataFolder = "set/sub";
    const Shown fromGiven = play();
    dataFolder.clear();
    const Shown fromCurrent = play();

    EXPECT_EQ(fromGiven.title, givenColour);
    EXPECT_EQ(fromCurrent.title, currentColour);
    // The current folder has no intro: its green gradient; the given one's absolute name is read.
    EXPECT_EQ(fromCurrent.intro, qRgb(0, 255, 0));
    EXPECT_NE(fromGiven.intro, fromCurrent.intro);
    EXPECT_GT(qGreen(fromGiven.intro), qRed(fromGiven.intro));
    // Both backgrounds are pictures under the same tint: blue from the given folder, red here.
    EXPECT_GT(qBlue(fromGiven.background), qBlue(fromCurrent.background));
    EXPECT_LT(qRed(fromGiven.background), qRed(fromCurrent.background));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenSettings, ::testing::Values("missing", "empty", "short", "binary"));

}  // namespace
}  // namespace game_test
