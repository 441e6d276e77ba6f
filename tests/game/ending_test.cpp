// SPDX-License-Identifier: MIT
// The ending screen, the high score in the profile and the name entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gpi.h"
#include "platform/win.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr LONG kPaleGray = 0xcccccc;
const char* const kGrid = "ABCDEFGHIJKLMNOPQRSTUVWXYZ,./-=!@#";

class EndingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
        openGame();
    }
    // Plays level 0 and loses the ball with the score given.
    void endGameWithScore(int score) {
        enterLevel(0);
        setScore(score);
        placeBall(200, 9, 0, -512);
        field().ball.life = 1;
        tick();
        ASSERT_EQ(view().phase(), PhaseEnding);
    }
    QImage endingWithScore(int score, int best, const std::string& holder) {
        const std::string scoreLine = " Score : " + std::to_string(score);
        const std::string bestLine = "High Score : " + std::to_string(best) + " by " + holder;
        return expectedPicture(window.anchor(), 0x773322, 0xff0000, 0,
                               {{8, 104, CLR_WHITE, scoreLine},
                                {24, 120, CLR_DARKGRAY, scoreLine},
                                {8, 208, CLR_WHITE, bestLine},
                                {24, 224, CLR_DARKGRAY, bestLine}});
    }
    QImage highScoreOnly(const std::string& text) {
        return expectedPicture(window.anchor(), 0x773322, 0xff0000, 0,
                               {{8, 208, CLR_BLACK, text}, {24, 224, CLR_WHITE, text}});
    }
    // The name entry as it should look: the grid in white, then each cell of the cursor's
    // history drawn over it in its colour; with a name, the strip cleared and the name drawn.
    QImage nameEntry(const std::vector<std::pair<int, LONG>>& cursorHistory, const char* name) {
        std::vector<DrawOp> ops;
        auto cell = [](int k, LONG colour) -> TextAt {
            using namespace layout;
            const int x = gridLeft + (k % gridColumns) * gridCellWidth;
            const int y = gridTop + gridCellHeight / 2 - (k / gridColumns) * gridCellHeight;
            if (kGrid[k] == '#') return {x, y, colour, "END", smallFontHeight, smallFontWidth};
            if (kGrid[k] == '@') return {x, y, colour, "BS", smallFontHeight, smallFontWidth};
            return {x, y, colour, std::string(1, kGrid[k])};
        };
        for (int k = 0; kGrid[k] != '\0'; ++k) ops.push_back(cell(k, CLR_WHITE));
        ops.push_back(TextAt{layout::entryTitleX, layout::entryTitleY, CLR_BLACK, "High Score Name Entry."});
        for (const auto& [k, colour] : cursorHistory) ops.push_back(cell(k, colour));
        if (name != nullptr) {
            ops.emplace_back(std::in_place_type<BoxAt>, layout::entryNameX, layout::entryNameY,
                             layout::screenWidth, layout::entryTitleY - 4, CLR_PALEGRAY);
            ops.push_back(TextAt{layout::entryNameX, layout::entryNameY, CLR_BLACK, name});
        }
        return expectedPicture(window.anchor(), kPaleGray, kPaleGray, 0, ops);
    }
    // Black ink in a grid cell: the cursor's highlight.
    bool highlighted(int column, int row) {
        const QImage shown = windowPicture();
        const int x = 16 + column * 32;
        const int y = 384 - row * 32;
        for (int py = y - 5; py < y + 20; ++py)
            for (int px = x; px < x + 32; ++px)
                if (pel(shown, px, py) == kBlack) return true;
        return false;
    }
    // Puts the mouse over a cell of the grid.
    void pointAt(int column, int row) {
        window.moveMouse(16 + column * 32 + 10, 400 - row * 32 - 10);
        pump();
    }
    void pickAt(int column, int row) {
        pointAt(column, row);
        window.click(16 + column * 32 + 10, 400 - row * 32 - 10);
        pump();
    }
    std::string name() const { return view().nameEntry().nameBuffer.get(); }
};

struct HighScoreCase {
    const char* label;
    const char* storedScore;  // null: none stored
    const char* storedHolder;
    int score;
    bool entry;
    int shownBest;
    const char* shownHolder;
};

class HighScoreRules : public EndingTest, public ::testing::WithParamInterface<HighScoreCase> {};

// Kept: the old game's floor of 200 by "Default"; an equal score is no high score.
TEST_P(HighScoreRules, ScoreAgainstTheFlooredStoredScore) {
    const HighScoreCase& c = GetParam();
    if (c.storedScore != nullptr) writeProfileValue("hscore", c.storedScore);
    if (c.storedHolder != nullptr) writeProfileValue("hsperson", c.storedHolder);
    endGameWithScore(c.score);
    EXPECT_EQ(view().nameEntryActive(), c.entry);
    if (c.entry) {
        EXPECT_EQ(windowPicture(), nameEntry({}, nullptr));
    } else {
        EXPECT_EQ(windowPicture(), endingWithScore(c.score, c.shownBest, c.shownHolder));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HighScoreRules,
    ::testing::Values(HighScoreCase{"NothingStored200", nullptr, nullptr, 200, false, 200, "Default"},
                      HighScoreCase{"NothingStored201", nullptr, nullptr, 201, true, 0, ""},
                      HighScoreCase{"Stored150SeenAs200", "150", "Bob", 180, false, 200, "Default"},
                      HighScoreCase{"Stored150Beaten", "150", "Bob", 201, true, 0, ""},
                      HighScoreCase{"EqualIsNotHigh", "300", "Ann", 300, false, 300, "Ann"},
                      HighScoreCase{"OneMoreIsHigh", "300", "Ann", 301, true, 0, ""},
                      HighScoreCase{"LongHolderCut", "300", "A-holder-of-twenty-chars", 0, false, 300,
                                    "A-holder-of-twe"}),
    [](const auto& test) { return std::string(test.param.label); });

// Kept: the high-score-only screen has no floor, as in the old game.
TEST_F(EndingTest, HighScoreOnlyScreenShowsTheStoredValuesUnfloored) {
    writeProfileValue("hscore", "150");
    writeProfileValue("hsperson", "Bob");
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(windowPicture(), highScoreOnly("High Score : 150 by Bob"));
}

TEST_F(EndingTest, HighScoreOnlyScreenWithNothingStored) {
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(windowPicture(), highScoreOnly("High Score : 0 by Default"));
}

// A profile that cannot be opened: the high-score-only screen says so, the end of a game falls
// back to 200 by "Default".
TEST_F(EndingTest, UnopenableProfile) {
    std::filesystem::create_directory(profilePath());
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(windowPicture(), highScoreOnly("High Score is Empty"));
    tapKey(Qt::Key_Return);
    endGameWithScore(150);
    EXPECT_EQ(windowPicture(), endingWithScore(150, 200, "Default"));
    EXPECT_TRUE(std::filesystem::is_directory(profilePath()));
}

// Kept: the old game's first key in the name entry.
TEST_F(EndingTest, FirstKeyPlacesTheCursorOnAWithoutShowingIt) {
    endGameWithScore(500);
    const QImage entry = windowPicture();
    tapKey(Qt::Key_Right);
    EXPECT_EQ(view().nameEntry().cursorColumn, 0);
    EXPECT_EQ(view().nameEntry().cursorRow, 0);
    EXPECT_EQ(windowPicture(), entry);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(name(), "A");
    EXPECT_EQ(windowPicture(), nameEntry({}, "A"));
}

struct StepCase {
    const char* label;
    int column, row;
    int qtKey;
    const char* text;
    int toColumn, toRow;
};

class CursorSteps : public EndingTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CursorSteps, MoveWithinTheGridWithoutWrapping) {
    const StepCase& c = GetParam();
    endGameWithScore(500);
    pointAt(c.column, c.row);
    ASSERT_EQ(view().nameEntry().cursorColumn, c.column);
    ASSERT_EQ(view().nameEntry().cursorRow, c.row);
    tapKey(c.qtKey, c.text);
    EXPECT_EQ(view().nameEntry().cursorColumn, c.toColumn);
    EXPECT_EQ(view().nameEntry().cursorRow, c.toRow);
    EXPECT_TRUE(highlighted(c.toColumn, c.toRow));
    if (c.toColumn != c.column || c.toRow != c.row) {
        EXPECT_FALSE(highlighted(c.column, c.row));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CursorSteps,
                         ::testing::Values(StepCase{"RightFromL", 11, 0, Qt::Key_Right, "", 11, 0},
                                           StepCase{"DownFromW", 10, 1, Qt::Key_Down, "", 10, 1},
                                           StepCase{"DownFromX", 11, 1, Qt::Key_J, "j", 11, 1},
                                           StepCase{"RightFromEnd", 9, 2, Qt::Key_L, "l", 9, 2},
                                           StepCase{"LeftFromA", 0, 0, Qt::Key_H, "h", 0, 0},
                                           StepCase{"UpFromA", 0, 0, Qt::Key_K, "k", 0, 0},
                                           StepCase{"UpFromM", 0, 1, Qt::Key_Up, "", 0, 0},
                                           StepCase{"DownFromA", 0, 0, Qt::Key_Down, "", 0, 1},
                                           StepCase{"LeftFromEnd", 9, 2, Qt::Key_Left, "", 8, 2},
                                           StepCase{"DownFromY", 0, 2, Qt::Key_Down, "", 0, 2}),
                         [](const auto& test) { return std::string(test.param.label); });

// Kept: the old game's truncating divisions: the margins select the first column and row.
TEST_F(EndingTest, MouseMovesTheCursorWithTruncatingDivisions) {
    endGameWithScore(500);
    // The margin left of the grid is column 0; the strip above the top row is row 0.
    window.moveMouse(5, 410);
    pump();
    EXPECT_EQ(view().nameEntry().cursorColumn, 0);
    EXPECT_EQ(view().nameEntry().cursorRow, 0);
    EXPECT_EQ(windowPicture(), nameEntry({{0, CLR_BLACK}}, nullptr));
    // Outside the grid: the position is kept but nothing is highlighted.
    window.moveMouse(200, 150);
    pump();
    EXPECT_EQ(view().nameEntry().cursorRow, (400 - 150) / 32);
    EXPECT_EQ(windowPicture(), nameEntry({{0, CLR_BLACK}, {0, CLR_WHITE}}, nullptr));
    // A click there adds nothing but redraws the name.
    window.click(200, 150);
    pump();
    EXPECT_EQ(name(), "");
    EXPECT_EQ(windowPicture(), nameEntry({{0, CLR_BLACK}, {0, CLR_WHITE}}, ""));
}

TEST_F(EndingTest, BackSpaceAndTheEightCharacterLimit) {
    endGameWithScore(500);
    pickAt(8, 2);  // BS on an empty name
    EXPECT_EQ(name(), "");
    for (int i = 0; i < 9; ++i) pickAt(i, 0);
    EXPECT_EQ(name(), "ABCDEFGH");
    pickAt(8, 2);
    EXPECT_EQ(name(), "ABCDEFG");
    pickAt(2, 2);
    EXPECT_EQ(name(), "ABCDEFG,");
    EXPECT_TRUE(sameRect(windowPicture(), nameEntry({}, "ABCDEFG,"), 7, 16, 420, 102));
}

TEST_F(EndingTest, DoubleClickPicksTwice) {
    endGameWithScore(500);
    pointAt(1, 0);
    window.pressButton(16 + 32 + 10, 390);
    window.releaseButton(16 + 32 + 10, 390);
    window.doubleClick(16 + 32 + 10, 390);
    window.releaseButton(16 + 32 + 10, 390);
    pump();
    EXPECT_EQ(name(), "BB");
}

TEST_F(EndingTest, EndWritesTheHolderAndShowsIt) {
    endGameWithScore(345);
    pickAt(3, 0);
    pickAt(0, 0);
    pickAt(1, 1);
    EXPECT_EQ(name(), "DAN");
    pickAt(11, 2);  // the empty cell after END adds nothing
    EXPECT_EQ(name(), "DAN");
    pickAt(9, 2);
    EXPECT_FALSE(view().nameEntryActive());
    EXPECT_EQ(profileValue("hsperson"), "DAN");
    EXPECT_EQ(profileValue("hscore"), "345");
    EXPECT_EQ(windowPicture(), endingWithScore(345, 345, "DAN"));
    // The entry is over: New and Enter go back to the title.
    command(1);
    EXPECT_EQ(view().phase(), PhaseTitle);
}

// Kept: an empty name is stored as "@", as in the old game.
TEST_F(EndingTest, EndWithAnEmptyNameStoresTheAtSign) {
    endGameWithScore(250);
    pickAt(9, 2);
    EXPECT_EQ(profileValue("hsperson"), "@");
    EXPECT_EQ(profileValue("hscore"), "250");
    EXPECT_EQ(windowPicture(), endingWithScore(250, 250, "@"));
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseTitle);
}

TEST_F(EndingTest, KeysTypeAndEndTheName) {
    endGameWithScore(260);
    tapKey(Qt::Key_Right);  // the cursor appears on A
    tapKey(Qt::Key_Right);
    tapKey(Qt::Key_Return);
    tapKey(Qt::Key_Down);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(name(), "BN");
    EXPECT_EQ(windowPicture(),
              nameEntry({{0, CLR_WHITE}, {1, CLR_BLACK}, {1, CLR_WHITE}, {13, CLR_BLACK}}, "BN"));
    tapKey(Qt::Key_Down);
    for (int i = 0; i < 8; ++i) tapKey(Qt::Key_Right);
    EXPECT_EQ(view().nameEntry().cursorColumn, 9);
    tapKey(Qt::Key_Return);
    EXPECT_EQ(profileValue("hsperson"), "BN");
}

TEST_F(EndingTest, NewDuringTheNameEntryDoesNothing) {
    endGameWithScore(500);
    const QImage entry = windowPicture();
    command(1);
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_TRUE(view().nameEntryActive());
    EXPECT_EQ(windowPicture(), entry);
}

// Another game of the same account stored a higher score while this one's name was entered: END
// leaves it, names no one over it, and the ending shows the stored one.
TEST_F(EndingTest, EndKeepsAHigherScoreStoredMeanwhile) {
    endGameWithScore(345);
    pickAt(3, 0);  // D
    writeProfileValue("hscore", "900");
    writeProfileValue("hsperson", "EVE");
    pickAt(9, 2);
    EXPECT_FALSE(view().nameEntryActive());
    EXPECT_EQ(profileValue("hsperson"), "EVE");
    EXPECT_EQ(profileValue("hscore"), "900");
    EXPECT_EQ(windowPicture(), endingWithScore(345, 900, "EVE"));
    // Nothing failed: no box says so.
    for (const auto& box : window.boxes())
        EXPECT_EQ(box.text.find("could not"), std::string::npos) << box.text;
    // One still below the new score is stored as before, holder and score together.
    writeProfileValue("hscore", "300");
    tapKey(Qt::Key_Return);
    endGameWithScore(345);
    pickAt(3, 0);
    pickAt(9, 2);
    EXPECT_EQ(profileValue("hsperson"), "D");
    EXPECT_EQ(profileValue("hscore"), "345");
}

TEST_F(EndingTest, NextGameFindsTheNewHighScore) {
    endGameWithScore(400);
    pickAt(25 % 12, 25 / 12);  // Z
    pickAt(9, 2);
    tapKey(Qt::Key_Return);
    endGameWithScore(400);
    EXPECT_FALSE(view().nameEntryActive());
    EXPECT_EQ(windowPicture(), endingWithScore(400, 400, "Z"));
}

// A high score that the profile will not take: the ending shows it as entered, the player is told
// once why it was not stored, and it stands for the rest of the run.
enum class Unstorable { FolderIsAFile, NoSettingsFile };

class HighScoreNotStored : public EndingTest, public ::testing::WithParamInterface<Unstorable> {
protected:
    // Makes the profile unstorable and reopens the game; what the box must give as the reason.
    std::string prepare() {
        if (GetParam() == Unstorable::NoSettingsFile) {
            std::filesystem::remove(folder + "/initial.txt");
            openGame();
            return "no profile file is named";
        }
        // A regular file where the profile's folder should be: no write gets past it, root's included.
        std::ofstream(folder + "/blocker") << "not a folder";
        Settings settings;
        settings.profile = folder + "/blocker/profile.ini";
        writeSettings(settings);
        openGame();
        return "\"" + settings.profile + "\" cannot be written";
    }
    std::vector<platform_test::ShownBox> boxesSince(std::size_t first) const {
        return {window.boxes().begin() + static_cast<std::ptrdiff_t>(first), window.boxes().end()};
    }
};

TEST_P(HighScoreNotStored, IsShownKeptAndToldOnce) {
    const std::string reason = prepare();
    endGameWithScore(345);
    pickAt(3, 0);
    pickAt(0, 0);
    pickAt(1, 1);
    const std::size_t before = window.boxes().size();
    pickAt(9, 2);  // END
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_FALSE(view().nameEntryActive());
    EXPECT_EQ(windowPicture(), endingWithScore(345, 345, "DAN"));
    const auto told = boxesSince(before);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("The high score could not be stored"), std::string::npos) << told[0].text;
    EXPECT_NE(told[0].text.find(reason), std::string::npos) << told[0].text;
    EXPECT_EQ(told[0].style, MB_OK | MB_WARNING);

    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseTitle) << "Enter goes back to the title";

    // The next games compare against it; the high-score-only screen shows it.
    endGameWithScore(345);
    EXPECT_EQ(windowPicture(), endingWithScore(345, 345, "DAN"));
    window.click(200, 200);
    pump();
    EXPECT_EQ(view().phase(), PhaseTitle) << "a click goes back to the title";
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(windowPicture(), highScoreOnly("High Score : 345 by DAN"));
    tapKey(Qt::Key_Return);

    // A better one replaces it, without telling the player again.
    endGameWithScore(500);
    ASSERT_TRUE(view().nameEntryActive());
    pickAt(0, 0);
    pickAt(9, 2);
    EXPECT_EQ(windowPicture(), endingWithScore(500, 500, "A"));
    EXPECT_EQ(boxesSince(before).size(), 1u);
    if (GetParam() == Unstorable::FolderIsAFile) {
        std::ifstream blocker(folder + "/blocker");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(blocker), {}), "not a folder");
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, HighScoreNotStored,
                         ::testing::Values(Unstorable::FolderIsAFile, Unstorable::NoSettingsFile),
                         [](const auto& test) {
                             return std::string(test.param == Unstorable::FolderIsAFile ? "FolderIsAFile"
                                                                                        : "NoSettingsFile");
                         });

}  // namespace
}  // namespace game_test
