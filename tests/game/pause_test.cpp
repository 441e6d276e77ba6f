// SPDX-License-Identifier: MIT
// Pausing play with P and when another program takes the focus, and playing on while the
// game's own menu, About box or help window has it; on the real window services in an offscreen
// window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "platform/win.h"
#include "resources/menu_ids.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class PauseTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
    }
    // Everything a tick could change: the ball, the paddle, the steering, the blocks, the score.
    std::vector<int> state() {
        Playfield& f = field();
        std::vector<int> s = {f.ball.x,    f.ball.y,       f.ball.vx,      f.ball.vy,
                              f.ball.life, f.paddle.x,     f.paddle.y,     f.pushUp,
                              f.pushDown,  f.pushLeft,     f.pushRight,    f.stepCounter,
                              f.ballsLeft, view().score(), view().phase(), f.query(QueryBlocksLeft)};
        for (int i = 0; i < f.blockCount; ++i) s.push_back(f.blocks[i].life);
        return s;
    }
    // Level 0 with the ball launched and a few ticks run, so that the ball and paddle move.
    void playLevel0() {
        openGame();
        enterLevel(0);
        tapKey(Qt::Key_Space, " ");
        for (int i = 0; i < 5; ++i) tick();
        ASSERT_NE(field().ball.vy, 0);
    }
    void tapP() { tapKey(Qt::Key_P, "p"); }
    // The band the notice covers differs in the grab from the retained picture, which is whole.
    bool noticeShown() { return window.grab().convertToFormat(QImage::Format_RGB32) != windowPicture(); }
    // Another program's window takes the focus, as a notification or a click elsewhere would: the
    // client loses it and Qt tells the application it is no longer the active one (the offscreen
    // platform runs no other program, so that word is given here as Qt gives it).
    void loseFocus() {
        QWidget other;
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
        other.activateWindow();
        other.setFocus();
        QApplication::setActiveWindow(&other);
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        pump();
        ASSERT_FALSE(window.clientWidget()->hasFocus());
    }
    // The game's window is the active one again.
    void comeBack() {
        window.frameWidget()->activateWindow();
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        pump();
    }
};

TEST_F(PauseTest, PauseAndResumeLeaveTheModelAndTheScoreWhereTheyWere) {
    playLevel0();
    setScore(35);
    const std::vector<int> before = state();
    const QImage pictureBefore = windowPicture();
    const QImage backBuffer = surfacePicture(view().screenSurface());

    tapP();
    ASSERT_TRUE(view().paused());
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(state(), before) << "a paused game's ticks step nothing";
    // The notice is shown over the field but drawn into neither the window's picture nor the back buffer.
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(windowPicture(), pictureBefore);
    EXPECT_EQ(surfacePicture(view().screenSurface()), backBuffer);

    tapKey(Qt::Key_P, "P");  // either case
    EXPECT_FALSE(view().paused());
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(noticeShown());
    tick();
    EXPECT_NE(state(), before) << "play goes on after the resume";
}

TEST_F(PauseTest, KeysOfAPausedGameDoNotReachTheModel) {
    playLevel0();
    tapP();
    const std::vector<int> before = state();
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}) tapKey(key);
    tapKey(Qt::Key_S, "s");  // fast forward
    tick();
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(view().paused());
}

TEST_F(PauseTest, GiveUpAndRestartLeaveThePause) {
    playLevel0();
    tapP();
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_FALSE(view().paused());
    EXPECT_FALSE(noticeShown());

    command(1);  // the title
    enterLevel(0);
    tapP();
    tapKey(Qt::Key_Home);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_FALSE(view().paused());
    EXPECT_FALSE(noticeShown());
}

// What repaints the window during play: the automatic pause, F11 there and back, the About box
// closing. Each repaint copies the back buffer, which must hold the score and blocks of the last
// hit, not those of the level's start.
enum class Repaint { FocusLoss, FullScreenBothWays, AboutBoxClosed };

struct RepaintCase {
    const char* label;
    Repaint cause;
};

class RepaintDuringPlay : public PauseTest, public ::testing::WithParamInterface<RepaintCase> {};

TEST_P(RepaintDuringPlay, ShowsTheScoreAndBlocksOfTheLastHit) {
    openGame();
    enterLevel(0);
    tick();
    const QImage atTheStart = windowPicture();
    // Straight up into block 24, the low wall's left end.
    field().ball.x = 16 << 8;
    field().ball.y = 246 << 8;
    field().ball.vx = 0;
    field().ball.vy = 512;
    tick();
    ASSERT_EQ(view().score(), 5);
    const QImage afterTheHit = windowPicture();
    // Score and blocks lines.
    const int x1 = layout::panelLeft, y1 = layout::panelBottom, x2 = layout::panelLeft + layout::panelWidth,
              y2 = layout::panelBottom + 2 * layout::panelLineHeight;
    ASSERT_FALSE(sameRect(afterTheHit, atTheStart, x1, y1, x2, y2)) << "the tick drew the new lines";

    window.clearDispatched();
    switch (GetParam().cause) {
        case Repaint::FocusLoss:
            loseFocus();
            ASSERT_TRUE(view().paused());
            break;
        case Repaint::FullScreenBothWays: {
            QMainWindow* frame = window.frameWidget();
            const QSize size = frame->size();
            tapKey(Qt::Key_F11);
            ASSERT_TRUE(window.pumpUntil([&] { return frame->size() != size; }));
            tapKey(Qt::Key_F11);
            ASSERT_TRUE(window.pumpUntil([&] { return frame->size() == size; }));
            break;
        }
        case Repaint::AboutBoxClosed:
            command(MenuAbout);  // answered OK by the fixture
            break;
    }
    ASSERT_TRUE(window.pumpUntil([&] { return window.count(WM_PAINT) > 0; })) << "no repaint came";
    EXPECT_TRUE(sameRect(windowPicture(), afterTheHit, x1, y1, x2, y2));
    EXPECT_TRUE(sameRect(surfacePicture(view().screenSurface()), afterTheHit, x1, y1, x2, y2));
}

INSTANTIATE_TEST_SUITE_P(Causes, RepaintDuringPlay,
                         ::testing::Values(RepaintCase{"FocusLoss", Repaint::FocusLoss},
                                           RepaintCase{"FullScreenBothWays", Repaint::FullScreenBothWays},
                                           RepaintCase{"AboutBoxClosed", Repaint::AboutBoxClosed}),
                         [](const auto& test) { return std::string(test.param.label); });

struct HeldKeyCase {
    const char* label;
    int level;
    int qtKey;
    // The steering fields after the pause: left, right.
    int pushLeft;
    int pushRight;
};

class HeldKeysAtThePause : public PauseTest, public ::testing::WithParamInterface<HeldKeyCase> {};

TEST_P(HeldKeysAtThePause, CountAsReleased) {
    const HeldKeyCase& c = GetParam();
    openGame();
    enterLevel(c.level);
    pressKey(c.qtKey);  // held: no release
    Playfield& f = field();
    ASSERT_TRUE(f.pushLeft != 0 || f.pushRight != 0);
    tapP();
    EXPECT_EQ(f.pushLeft, c.pushLeft);
    EXPECT_EQ(f.pushRight, c.pushRight);
    // The key's real release, while paused and after the resume, changes nothing more.
    releaseKey(c.qtKey);
    tapP();
    EXPECT_EQ(f.pushLeft, c.pushLeft);
    EXPECT_EQ(f.pushRight, c.pushRight);
}

INSTANTIATE_TEST_SUITE_P(Levels, HeldKeysAtThePause,
                         ::testing::Values(HeldKeyCase{"HeldPaddleStops", 0, Qt::Key_Left, 0, 0},
                                           HeldKeyCase{"HeldPaddleStopsRight", 4, Qt::Key_Right, 0, 0},
                                           HeldKeyCase{"LatchedKeepsItsCourse", 1, Qt::Key_Left, -362, 0},
                                           HeldKeyCase{"LatchedSidewaysKeepsItsCourse", 2, Qt::Key_Right, 0,
                                                       362}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(PauseTest, AFocusLossPausesAndOnlyPResumes) {
    playLevel0();
    const std::vector<int> before = state();
    loseFocus();
    EXPECT_TRUE(view().paused());
    EXPECT_TRUE(noticeShown());
    tick();
    EXPECT_EQ(state(), before);

    // The click that brings the window back neither launches nor resumes.
    comeBack();
    window.click(100, 100);
    tapKey(Qt::Key_Space, " ");
    pump();
    tick();
    EXPECT_TRUE(view().paused());
    EXPECT_EQ(state(), before);
    tapP();
    EXPECT_FALSE(view().paused());
}

TEST_F(PauseTest, AutopauseOffInTheProfileKeepsPlayingOnAFocusLoss) {
    writeProfileValue("autopause", "0");
    playLevel0();
    const std::vector<int> before = state();
    loseFocus();
    EXPECT_FALSE(view().paused());
    tick();
    EXPECT_NE(state(), before);
    // P still pauses.
    tapP();
    EXPECT_TRUE(view().paused());
}

TEST_F(PauseTest, OutsidePlayPAndAFocusLossDoNothing) {
    openGame();
    const QImage title = windowPicture();
    tapP();
    loseFocus();
    EXPECT_FALSE(view().paused());
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_FALSE(noticeShown());
    comeBack();

    command(1);  // the level intro
    tapP();
    loseFocus();
    EXPECT_FALSE(view().paused());
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_FALSE(noticeShown());
}

// The game's own windows: the File menu held open, the About box and the help window chosen from
// the menu. Each takes the focus from the client; the real 40 ms timer keeps the ball moving while
// it is open and after it closes, and the default profile's automatic pause does not act.
enum class OwnWindow { Menu, AboutBox, HelpWindow };

struct OwnWindowCase {
    const char* label;
    OwnWindow kind;
    int menuIndex;  // the menu bar's item that opens it
    USHORT item;    // the menu item chosen; 0: the menu is only opened and closed
};

// Counts the focus-out events a widget is given (a popup menu takes the keys without moving the
// widget's focus, so hasFocus() would not tell).
class FocusOuts : public QObject {
public:
    explicit FocusOuts(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) ++count;
        return false;
    }
};

class OwnWindowDuringPlay : public PauseTest, public ::testing::WithParamInterface<OwnWindowCase> {
protected:
    QMenuBar* menuBar() { return window.frameWidget()->menuBar(); }
    void clickAt(QWidget* widget, QPoint position) {
        const QPoint global = widget->mapToGlobal(position);
        QMouseEvent press(QEvent::MouseButtonPress, position, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, position, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    // Opens the menu with a click on the bar and, for an item, clicks it.
    void openFromTheMenu(const OwnWindowCase& c) {
        QAction* top = menuBar()->actions().at(c.menuIndex);
        clickAt(menuBar(), menuBar()->actionGeometry(top).center());
        pump();
        QMenu* menu = top->menu();
        ASSERT_TRUE(menu->isVisible());
        if (c.item == 0) return;
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == c.item) clickAt(menu, menu->actionGeometry(action).center());
        }
        ASSERT_FALSE(menu->isVisible()) << "the item was not chosen";
    }
    QWidget* shownWindow(OwnWindow kind) {
        switch (kind) {
            case OwnWindow::Menu:
                return QApplication::activePopupWidget();
            case OwnWindow::AboutBox:
                return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            case OwnWindow::HelpWindow: {
                QWidget* active = QApplication::activeWindow();
                return active != nullptr && active->objectName() == "helpViewer" ? active : nullptr;
            }
        }
        return nullptr;
    }
    void closeWindow(OwnWindow kind, QWidget* shown) {
        switch (kind) {
            case OwnWindow::Menu: {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(shown, &escape);
                break;
            }
            case OwnWindow::AboutBox:
                static_cast<QMessageBox*>(shown)->button(QMessageBox::Ok)->click();
                break;
            case OwnWindow::HelpWindow:
                shown->close();
                break;
        }
    }
};

TEST_P(OwnWindowDuringPlay, KeepsTheBallMovingAndDoesNotPause) {
    const OwnWindowCase& c = GetParam();
    std::filesystem::copy_file(TORVAN_SOURCE_DIR "/resources/TORVAN.HLP", folder + "/TORVAN.HLP");
    ASSERT_EQ(profileValue("autopause"), "<none>") << "the default profile: the automatic pause is on";
    playLevel0();
    // The box waits for its button, as for a player.
    platform_test::setMessageBoxAnswerer(nullptr);
    ASSERT_NE(WinStartTimer(window.anchor(), window.client(), 1, 40), 0u);

    // Watched from a timer of its own, which also runs inside the box's loop: the window's opening,
    // three ticks' changes while it is open, its closing (at the deadline at the latest, so that
    // the box's loop ends), three more changes after.
    constexpr qint64 deadlineMs = 20000;
    enum Stage { Opening, Open, Closed, Done };
    Stage stage = Opening;
    int changesOpen = 0;
    int changesAfter = 0;
    bool pausedSeen = false;
    FocusOuts focusOuts(window.clientWidget());
    std::vector<int> last = state();
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        pausedSeen = pausedSeen || view().paused();
        const std::vector<int> now = state();
        const bool changed = now != last;
        last = now;
        QWidget* shown = shownWindow(c.kind);
        if (stage == Opening && shown != nullptr) {
            stage = Open;
        } else if (stage == Open) {
            if (changed) ++changesOpen;
            if ((changesOpen >= 3 || elapsed.elapsed() > deadlineMs) && shown != nullptr) {
                closeWindow(c.kind, shown);
                stage = Closed;
            }
        } else if (stage == Closed && shown == nullptr && changed && ++changesAfter >= 3) {
            stage = Done;
        }
    });
    watch.start(10);
    openFromTheMenu(c);
    while (stage != Done && elapsed.elapsed() < deadlineMs) window.pump(20);

    EXPECT_GE(changesOpen, 3) << "the ball stood still while the window was open";
    EXPECT_EQ(stage, Done) << "opened " << (stage > Opening) << ", changes after closing " << changesAfter;
    EXPECT_GE(focusOuts.count, 1) << "the window never took the focus from the client";
    EXPECT_FALSE(pausedSeen);
    EXPECT_FALSE(view().paused());
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(view().phase(), PhasePlaying);
}

INSTANTIATE_TEST_SUITE_P(FromTheMenu, OwnWindowDuringPlay,
                         ::testing::Values(OwnWindowCase{"FileMenu", OwnWindow::Menu, 0, 0},
                                           OwnWindowCase{"AboutBox", OwnWindow::AboutBox, 0, MenuAbout},
                                           OwnWindowCase{"HelpWindow", OwnWindow::HelpWindow, 2,
                                                         MenuHelpGeneral}),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace game_test
