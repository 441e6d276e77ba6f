// SPDX-License-Identifier: MIT
// Walks the real game window through every screen on the X display so that a script can grab each.
//
// Run it in the folder that holds initial.txt, like the game. It runs the game's own window with
// the real window services, reaches each screen through the game's operations and queued
// messages, and at every screen writes one line to standard output:
//   shot NAME WINDOW X Y WIDTH HEIGHT
// (the X window id of the frame and the rectangle of the client area inside it), then waits
// for one line on standard input: the grabber answers once it has taken its picture. Meanwhile
// nothing is dispatched, so the picture on X cannot change under the grab. Lines starting with
// "note" report what the game's state was at that screen. End of input ends the tour.
//
// Usage: screen_tour [TICKS]   TICKS: timer ticks each level runs after the launch (default 40)
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/game_window.h"
#include "platform/win.h"

namespace {

constexpr ULONG tourStartMessage = WM_USER + 1;

std::unique_ptr<GameWindow> game;
int ticksInPlay = 40;
long gameTicks = 0;
bool quitSeen = false;

QMainWindow* frameWidget() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<QMainWindow*>(widget); frame != nullptr && frame->isVisible())
            return frame;
    return nullptr;
}

// Dispatches queued messages for ms milliseconds, or until the game has run `ticks` more ticks.
void pump(int ms, long ticks = -1) {
    const long target = gameTicks + ticks;
    QElapsedTimer clock;
    clock.start();
    while (!quitSeen) {
        if (ticks >= 0 ? gameTicks >= target : clock.elapsed() >= ms) return;
        // A stuck count of ticks (the timer stopped) must not hang the tour.
        if (ticks >= 0 && clock.elapsed() > 10000) {
            std::printf("note tick wait gave up after %ld of %ld ticks\n", ticks - (target - gameTicks),
                        ticks);
            return;
        }
        QMSG message;
        if (WinPeekMsg(game->anchorBlock, &message, NULLHANDLE, 0, 0, PM_REMOVE)) {
            if (message.msg == WM_QUIT) {
                quitSeen = true;
                WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
                return;
            }
            WinDispatchMsg(game->anchorBlock, &message);
        } else {
            QThread::msleep(1);
        }
    }
}

// Lets Qt paint and flush to the X server without dispatching any message of the game.
void settleOnScreen() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    }
}

void note(const std::string& name) {
    std::printf("note %s phase=%d level=%d score=%d nameEntry=%d ballMoving=%d blocks=%d/%d\n", name.c_str(),
                game->inspect().phase(), game->inspect().levelIndex(), game->inspect().score(),
                game->inspect().nameEntryActive(), GameWindowSetup::playfield(*game).query(QueryBallMoving),
                GameWindowSetup::playfield(*game).query(QueryBlocksLeft),
                GameWindowSetup::playfield(*game).query(QueryBlockCount));
}

// Hands one screen to the grabber and waits for its answer.
void shot(const std::string& name) {
    if (quitSeen) return;
    settleOnScreen();
    QMainWindow* frame = frameWidget();
    if (frame == nullptr) {
        std::printf("note %s: no frame window\n", name.c_str());
        std::fflush(stdout);
        return;
    }
    // The client area alone: the menu bar's height is the window system's, and would make the
    // pictures differ from one desktop to the next.
    const QRect area = frame->centralWidget()->geometry();
    note(name);
    std::printf("shot %s %llu %d %d %d %d\n", name.c_str(), static_cast<unsigned long long>(frame->winId()),
                area.x(), area.y(), area.width(), area.height());
    std::fflush(stdout);
    char answer[64];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) quitSeen = true;
}

void postChar(USHORT flags, BYTE scan, USHORT character, USHORT virtualKey) {
    WinPostMsg(game->clientWindow, WM_CHAR, MPFROMSH2CH(flags, 1, scan), MPFROM2SHORT(character, virtualKey));
}

// Enter's press alone: in play its release would launch the ball.
void pressEnter() {
    postChar(KC_VIRTUALKEY | KC_SCANCODE, 0x1C, 0, VK_NEWLINE);
}

void postMouseMove(int x, int y) {
    WinPostMsg(game->clientWindow, WM_MOUSEMOVE, MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(y)),
               nullptr);
}

// A key on the client widget, the way X key events reach it: the services see the key down.
void sendKey(bool press, int qtKey, const QString& text) {
    QMainWindow* frame = frameWidget();
    if (frame == nullptr) return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QCoreApplication::sendEvent(frame->centralWidget(), &event);
}

// The space bar launches; the press is read while the key is still down.
void launchAndPlay() {
    sendKey(true, Qt::Key_Space, QStringLiteral(" "));
    pump(60);
    sendKey(false, Qt::Key_Space, QStringLiteral(" "));
    pump(0, ticksInPlay);
}

// Moves the pointer onto a grid cell and picks it with Enter.
void pickCell(int index) {
    const int column = index % layout::gridColumns;
    const int row = index / layout::gridColumns;
    postMouseMove(layout::gridLeft + column * layout::gridCellWidth + layout::gridCellWidth / 3,
                  layout::gridTop + layout::gridCellHeight / 2 - row * layout::gridCellHeight);
    pressEnter();
    pump(80);
}

void tour() {
    pump(800);
    shot("title");

    pressEnter();
    pump(300);
    shot("intro-0");
    for (int level = 0; level < layout::levelCount && !quitSeen; ++level) {
        if (level > 0) {
            GameWindowSetup::setLevel(*game, level);
            game->showLevelIntro(false);
            pump(300);
            shot("intro-" + std::to_string(level));
        }
        pressEnter();
        pump(200);
        launchAndPlay();
        shot("play-" + std::to_string(level));
    }

    GameWindowSetup::setLevel(*game, layout::levelCount);
    game->showLevelIntro(false);
    pump(300);
    shot("intro-" + std::to_string(layout::levelCount));

    // Stays below the floor of 200 so that this ending shows the score lines.
    if (game->inspect().score() > 200) GameWindowSetup::setScore(*game, 200);
    pressEnter();
    pump(300);
    shot("ending");

    pressEnter();
    pump(300);
    GameWindowSetup::setScore(*game, 1234);
    game->showEnding(true);
    pump(300);
    shot("name-entry");

    const std::string name = "TOUR";
    for (char ch : name)
        pickCell(static_cast<int>(std::string(game->inspect().nameEntry().entryCharacters.get()).find(ch)));
    // Rests on "END" so that the highlight shows.
    postMouseMove(layout::gridLeft + 9 * layout::gridCellWidth + 4,
                  layout::gridTop + layout::gridCellHeight / 2 - 2 * layout::gridCellHeight);
    pump(200);
    shot("name-entry-typed");

    pressEnter();
    pump(300);
    shot("ending-new-holder");

    pressEnter();
    pump(300);
    game->showHighScore();
    pump(300);
    shot("high-score");

    WinPostMsg(game->clientWindow, WM_CLOSE, nullptr, nullptr);
}

MRESULT tourWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == tourStartMessage) {
        tour();
        return nullptr;
    }
    if (msg == WM_CREATE) WinPostMsg(hwnd, tourStartMessage, nullptr, nullptr);
    const MRESULT result = game->dispatch(hwnd, msg, mp1, mp2);
    if (msg == WM_TIMER && game->inspect().phase() == PhasePlaying) ++gameTicks;
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1) ticksInPlay = std::max(0, std::atoi(argv[1]));
    game = std::make_unique<GameWindow>(tourWindowProc);
    game->run();
    game.reset();
    return 0;
}
