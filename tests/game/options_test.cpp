// SPDX-License-Identifier: MIT
// The menus' additions, chosen in the real window's menus: File's Quit after the described items,
// and the Options menu after the described three (larger, smaller, full screen, pause when away,
// steer with the mouse, the picture sets), with the keys they stand for shown beside them; and the
// notice a switch's new state flashes during play.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win.h"
#include "resources/menu_ids.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class OptionsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
    }
    // The menu bar's menu of that title.
    QMenu* menuNamed(const QString& title) {
        for (QAction* top : window.frameWidget()->menuBar()->actions())
            if (top->text() == title) return top->menu();
        return nullptr;
    }
    // The item with that command id in a menu or its submenus.
    static QAction* itemOf(QMenu* menu, USHORT id) {
        if (menu == nullptr) return nullptr;
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr) {
                if (QAction* inner = itemOf(action->menu(), id)) return inner;
            } else if (!action->isSeparator() && action->data().toInt() == id) {
                return action;
            }
        }
        return nullptr;
    }
    QAction* item(USHORT id) {
        for (QAction* top : window.frameWidget()->menuBar()->actions())
            if (QAction* found = itemOf(top->menu(), id)) return found;
        return nullptr;
    }
    // Chooses an item as a click on it does: its menu's action fires, the command is queued.
    void choose(USHORT id) {
        QAction* action = item(id);
        ASSERT_NE(action, nullptr) << "no item " << id;
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        pump();
    }
    bool checked(USHORT id) {
        QAction* action = item(id);
        return action != nullptr && action->isCheckable() && action->isChecked();
    }
    // The notice over the field shows in the grab, not in the retained picture.
    bool noticeShown() { return window.grab().convertToFormat(QImage::Format_RGB32) != windowPicture(); }
    void playLevel0() {
        enterLevel(0);
        tapKey(Qt::Key_Space, " ");
        for (int i = 0; i < 3; ++i) tick();
    }
};

TEST_F(OptionsTest, TheAdditionsFollowTheDescribedItemsAndShowTheirKeys) {
    openGame();
    QMenu* file = menuNamed("&File");
    ASSERT_NE(file, nullptr);
    QStringList fileItems;
    for (QAction* action : file->actions()) fileItems << action->text();
    EXPECT_EQ(fileItems, (QStringList{"&New", "A&bout", "&Quit\tCtrl+Q"}));
    QStringList titles;
    for (QAction* top : window.frameWidget()->menuBar()->actions()) titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Sound", "&Help", "&Options"}));
    QMenu* options = menuNamed("&Options");
    ASSERT_NE(options, nullptr);
    QStringList optionItems;
    for (QAction* action : options->actions()) optionItems << action->text();
    EXPECT_EQ(optionItems,
              (QStringList{"&Larger\tCtrl++", "&Smaller\tCtrl+-", "&Full Screen\tF11", "&Pause When Away",
                           "Steer With The &Mouse\tM", "Picture &Set (starts again)"}));
    // A key shown is only shown: the menu binds none, so the game goes on reading its keys itself.
    for (USHORT id : {MenuQuit, MenuLarger, MenuSmaller, MenuFullScreen, MenuSteerWithMouse})
        EXPECT_TRUE(item(id)->shortcut().isEmpty()) << id;
}

TEST_F(OptionsTest, QuitClosesTheWindowAsCtrlQDoes) {
    openGame();
    choose(MenuQuit);
    EXPECT_TRUE(window.quitSeen());
}

TEST_F(OptionsTest, LargerSmallerAndFullScreenActOnTheWindowAndKeepTheZoom) {
    openGame();
    ASSERT_GE(WinQueryMaxClientZoom(window.client()), 2) << "the offscreen screen is too small";
    choose(MenuLarger);
    EXPECT_EQ(WinQueryClientZoom(window.client()), 2);
    EXPECT_EQ(profileValue("zoom"), "2");
    choose(MenuSmaller);
    EXPECT_EQ(WinQueryClientZoom(window.client()), 1);
    EXPECT_EQ(profileValue("zoom"), "1");
    choose(MenuFullScreen);
    EXPECT_TRUE(WinQueryClientFullScreen(window.client()));
    choose(MenuFullScreen);
    EXPECT_FALSE(WinQueryClientFullScreen(window.client()));
    EXPECT_EQ(view().phase(), PhaseTitle) << "the game is left alone";
}

TEST_F(OptionsTest, PauseWhenAwayIsMarkedStoredAndSaysItsNewStateForAMoment) {
    openGame();
    EXPECT_TRUE(checked(MenuPauseWhenAway)) << "on unless the profile says autopause=0";
    playLevel0();
    choose(MenuPauseWhenAway);
    EXPECT_FALSE(checked(MenuPauseWhenAway));
    EXPECT_EQ(profileValue("autopause"), "0");
    EXPECT_TRUE(noticeShown()) << "the new state is not told";
    // The notice goes by itself, and play went on meanwhile.
    ASSERT_TRUE(window.pumpUntil([&] { return !noticeShown(); })) << "the notice stayed";
    EXPECT_FALSE(view().paused());
    // Now a focus loss leaves play going.
    WinSendMsg(window.client(), WM_SETFOCUS, nullptr, MPFROMSHORT(FALSE));
    EXPECT_FALSE(view().paused());
    choose(MenuPauseWhenAway);
    EXPECT_TRUE(checked(MenuPauseWhenAway));
    EXPECT_EQ(profileValue("autopause"), "1");
    WinSendMsg(window.client(), WM_SETFOCUS, nullptr, MPFROMSHORT(FALSE));
    EXPECT_TRUE(view().paused());
}

TEST_F(OptionsTest, SteerWithTheMouseAndMAgreeAndMSaysItsNewState) {
    openGame();
    EXPECT_FALSE(checked(MenuSteerWithMouse));
    choose(MenuSteerWithMouse);
    EXPECT_TRUE(checked(MenuSteerWithMouse));
    EXPECT_EQ(profileValue("mouse"), "1");
    EXPECT_EQ(view().mouseSteering(), 1);
    playLevel0();
    EXPECT_FALSE(noticeShown());
    tapKey(Qt::Key_M, "m");
    EXPECT_EQ(view().mouseSteering(), 0);
    EXPECT_FALSE(checked(MenuSteerWithMouse)) << "the mark does not follow M";
    EXPECT_EQ(profileValue("mouse"), "0");
    EXPECT_TRUE(noticeShown()) << "M told nothing";
    // Over a pause the flashed notice gives way to the pause notice again, which stays.
    tapKey(Qt::Key_P, "p");
    ASSERT_TRUE(view().paused());
    ASSERT_TRUE(window.pumpUntil([&] { return noticeShown(); }));
    const QImage pauseNotice = window.grab();
    choose(MenuSteerWithMouse);
    EXPECT_NE(window.grab(), pauseNotice) << "the switch told nothing over the pause";
    EXPECT_TRUE(window.pumpUntil([&] { return window.grab() == pauseNotice; }))
        << "the pause notice never came back";
    EXPECT_TRUE(view().paused());
}

TEST_F(OptionsTest, APictureSetChosenStartsTheProgramAgainInItsFolder) {
    offeredSets = {
        {"Default", folder + "/default"}, {"night", folder + "/night"}, {"paper", folder + "/paper"}};
    offeredCurrent = 0;
    openGame();
    QMenu* options = menuNamed("&Options");
    ASSERT_NE(options, nullptr);
    QMenu* sets = nullptr;
    for (QAction* action : options->actions())
        if (action->menu() != nullptr) sets = action->menu();
    ASSERT_NE(sets, nullptr) << "no submenu of picture sets";
    QStringList names;
    for (QAction* action : sets->actions()) names << action->text();
    EXPECT_EQ(names, (QStringList{"Default", "night", "paper"}));
    EXPECT_TRUE(checked(MenuSetFirst)) << "the set played now is marked";
    EXPECT_FALSE(checked(MenuSetFirst + 1));
    // The set played now: nothing happens.
    choose(MenuSetFirst);
    EXPECT_FALSE(window.quitSeen());
    EXPECT_EQ(game->restartFolder(), "");
    choose(MenuSetFirst + 1);
    EXPECT_TRUE(window.quitSeen());
    EXPECT_EQ(game->restartFolder(), folder + "/night");
}

// Unused, the additions change nothing: a game without a single Options command leaves the
// profile without their keys, and the menu without sets offered has an empty submenu.
TEST_F(OptionsTest, UnusedTheyWriteNothing) {
    openGame();
    playLevel0();
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(profileValue("autopause"), "<none>");
    EXPECT_EQ(profileValue("mouse"), "<none>");
    EXPECT_EQ(profileValue("zoom"), "<none>");
    EXPECT_EQ(item(MenuSetFirst), nullptr);
}

}  // namespace
}  // namespace game_test
