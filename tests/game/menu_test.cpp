// SPDX-License-Identifier: MIT
// Menu commands: New in every phase, About, the sound switch and its profile value, help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

// Sends the running game its menu command numbers and checks the results in the view's state, the
// menu's check marks, the collected message boxes and the stored profile. What a start depends on,
// a profile value or the help library in the test's folder, has to be in place before openGame. A
// test that does not call copyHelpLibrary therefore begins with one box already collected, the
// report of the missing library, and counts of boxes have to allow for it.
class MenuTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The help library is looked for in the current folder first; no other place may offer it.
        unsetenv("HELP");
        writeSettings();
    }
    void copyHelpLibrary() {
        std::filesystem::copy_file(TORVAN_SOURCE_DIR "/resources/TORVAN.HLP", folder + "/TORVAN.HLP");
    }
};

// Kept: off without a stored switch, although the menu resource checks On, as in the old game.
TEST_F(MenuTest, WithoutAStoredSwitchSoundStartsOffAndOffIsChecked) {
    openGame();
    EXPECT_EQ(view().soundOn(), 0);
    EXPECT_FALSE(window.menuChecked(7));
    EXPECT_TRUE(window.menuChecked(8));
}

// One sound command with its expected results: the profile text, the view's flag, and which of the
// two menu items ends up marked. The items exclude each other, so command 7 expects 7 marked and 8
// clear, and command 8 the reverse.
struct SoundCase {
    USHORT command;
    const char* stored;
    int soundOn;
    USHORT checked;
    USHORT unchecked;
};

class SoundSwitch : public MenuTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundSwitch, StoresTheValueMovesTheMarkAndHoldsForTheNextStart) {
    const SoundCase& c = GetParam();
    // Start from the other setting.
    writeProfileValue("sound", c.soundOn != 0 ? "0" : "1");
    openGame();
    // Proves the start took the opposite value from the profile, so the mark seen after the
    // command has really moved. For command 7 the stored value is "0" and item 8 is marked here.
    EXPECT_TRUE(window.menuChecked(c.unchecked));
    command(c.command);
    EXPECT_EQ(view().soundOn(), c.soundOn);
    EXPECT_EQ(profileValue("sound"), c.stored);
    EXPECT_TRUE(window.menuChecked(c.checked));
    EXPECT_FALSE(window.menuChecked(c.unchecked));
    // The same command again writes again.
    std::filesystem::remove(profilePath());
    // The switch already has this value, so the profile can only reappear if the command stores
    // without comparing first.
    command(c.command);
    EXPECT_EQ(profileValue("sound"), c.stored);
    EXPECT_TRUE(window.menuChecked(c.checked));

    closeGame();
    openGame();
    EXPECT_EQ(view().soundOn(), c.soundOn);
    EXPECT_TRUE(window.menuChecked(c.checked));
    EXPECT_FALSE(window.menuChecked(c.unchecked));
}

INSTANTIATE_TEST_SUITE_P(Commands, SoundSwitch,
                         ::testing::Values(SoundCase{7, "1", 1, 7, 8}, SoundCase{8, "0", 0, 8, 7}));

// Kept: the profile handle is not checked, as in the old game.
TEST_F(MenuTest, SwitchThatCannotBeStoredHoldsForThisRun) {
    // A directory in the profile's place keeps a file of that name from being written there.
    std::filesystem::create_directory(profilePath());
    openGame();
    command(7);
    EXPECT_EQ(view().soundOn(), 1);
    EXPECT_TRUE(window.menuChecked(7));
    EXPECT_TRUE(std::filesystem::is_directory(profilePath()));
}

TEST_F(MenuTest, AboutBoxShowsTheVersionAndTheMakers) {
    openGame();
    // The start has already reported the missing help library, so only the difference counts.
    const size_t before = window.boxes().size();
    command(5);
    ASSERT_EQ(window.boxes().size(), before + 1);
    const auto& box = window.boxes().back();
    EXPECT_EQ(box.text, "version 1.11\nprogram Halvorun\npicture DAK");
    EXPECT_EQ(box.caption, "TORVAN");
    EXPECT_EQ(box.style, MB_OK | MB_INFORMATION);
    EXPECT_EQ(box.owner, window.client());
}

TEST_F(MenuTest, MissingHelpLibraryIsReportedOnceAndHelpDoesNothing) {
    openGame();
    ASSERT_GE(window.boxes().size(), 1u);
    const auto& box = window.boxes().front();
    EXPECT_EQ(box.text, "ヘルプインスタンス不良");
    EXPECT_EQ(box.caption, "エラー");
    EXPECT_EQ(box.style, MB_OK | MB_ERROR);
    EXPECT_EQ(box.owner, window.frame());
    EXPECT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(view().helpInstance(), 0u);
    const QImage title = windowPicture();
    for (USHORT id : {31, 32, 33}) command(id);
    EXPECT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(windowPicture(), title);
}

TEST_F(MenuTest, HelpLibraryInPlaceGivesAnInstanceAndNoBox) {
    copyHelpLibrary();
    openGame();
    EXPECT_TRUE(window.boxes().empty());
    EXPECT_NE(view().helpInstance(), 0u);
    for (USHORT id : {31, 32, 33}) command(id);
    EXPECT_TRUE(window.boxes().empty());
    EXPECT_EQ(view().phase(), PhaseTitle);
}

TEST_F(MenuTest, HelpThatCannotBeAssociatedIsReported) {
    copyHelpLibrary();
    openGame();
    // The start itself added no box, so the single one checked below comes from this direct call.
    EXPECT_EQ(game->createHelp(window.anchor(), 0), 0u);
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].text, "アソシエイト不良");
    EXPECT_EQ(window.boxes()[0].caption, "エラー");
    EXPECT_EQ(window.boxes()[0].style, MB_OK | MB_ERROR);
}

TEST_F(MenuTest, NewOnTheTitleStartsAGame) {
    openGame();
    command(1);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 0);
}

TEST_F(MenuTest, NewDuringPlayOrOnAnIntroStartsAgain) {
    openGame();
    // A later level and a score other than 0 make the reset visible.
    enterLevel(2);
    setScore(60);
    command(1);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 0);
    EXPECT_EQ(view().score(), 0);
    setLevel(3);
    setScore(10);
    command(1);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(view().levelIndex(), 0);
    EXPECT_EQ(view().score(), 0);
}

TEST_F(MenuTest, NewOnTheEndingReturnsToTheTitle) {
    openGame();
    enterLevel(0);
    // Giving up leads to the ending screen, where New takes a different path than in play.
    tapKey(Qt::Key_Escape);
    command(1);
    EXPECT_EQ(view().phase(), PhaseTitle);
}

TEST_F(MenuTest, CommandIsRecognisedByItsLowWord) {
    openGame();
    // The low word is 1, New; the high word 7 would be the sound command if the wrong half were
    // read.
    window.post(WM_COMMAND, MPFROMLONG(0x00070001), nullptr);
    pump();
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
}

TEST_F(MenuTest, UnknownCommandsDoNothing) {
    openGame();
    const QImage title = windowPicture();
    const size_t boxes = window.boxes().size();
    // Numbers beside the used ones 1, 5, 7, 8 and 31 to 33, plus both ends of the USHORT range.
    for (USHORT id : {0, 2, 6, 9, 30, 34, 0xFFFF}) command(id);
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(window.boxes().size(), boxes);
    EXPECT_EQ(windowPicture(), title);
    // The profile still has no sound entry, so nothing was stored in passing.
    EXPECT_EQ(profileValue("sound"), "<none>");
}

}  // namespace
}  // namespace game_test
