// SPDX-License-Identifier: MIT
// The desktop's pictures that the browser's canvas is compared with, pel for pel: the game's own
// window offscreen, in an installation folder, with an empty profile. No timer message reaches
// the game but the ticks this program gives, so each picture is the same on every run however
// busy the machine.
//
//   web_desktop_frames FOLDER OUT [RECORDING]
//
// FOLDER holds initial.txt and its pictures (build/normal/share/torvan). OUT gets 420 x 416 PNGs
// (24-bit, top row first) and index.txt, one line per picture: "NAME phase=P level=L score=S".
//   title            the first screen
//   intro-0          Enter pressed and released on the title
//   intro-L          L = 1 .. 5, each in turn from intro-0: the level set and its intro shown
//                    again (the screen tour's way), score 0
//   play-0-parked    then level 0 again: Enter pressed (not released) on its intro and one tick:
//                    the ball parked on the paddle
//   play-0-parked-N  the same after N ticks (N = 50), which must not differ: once drawn, the
//                    parked frame waits for no tick, so a page whose clock runs shows it as it is
//   play-0-launched  Enter released there launches the ball; then 40 ticks
//   play-L           L = 1 .. 4, each from a new game (File New): level L set, its intro shown,
//                    Enter pressed and released, 40 ticks
//   give-up          a new game entered and given up at once with Esc: no high score stored
// The hall, with a profile of its own: a game entered, its score set to 1234 (as the tour sets
// it), the paddle sent left (the key held) until the ball is lost:
//   lost N             in index.txt: the ticks that took
//   name-entry         the name entry the ending opens
//   cell X Y           in index.txt, for each of "WEB" and then END: the client pel (origin top
//                      left) that the pointer moves to and clicks
//   hall-stored        the ending after END: the new holder
//   hall-after-reload  a new window on the same profile, a game entered and given up at once with
//                      Esc: the stored high score and name
// With RECORDING, the recording played in a new window, one replay tick at a time:
//   replay-T         after replay tick T, for every checkpoint tick (25, 50, ...) before its end
//   replay-end       where it finished; index.txt gets "end level=L score=S ticks=T state=..."
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/game_window.h"
#include "game/layout.h"
#include "game/replay_file.h"
#include "platform/win.h"
#include "resources/menu_ids.h"
#include "tests/support/test_window.h"

namespace {

constexpr int ticksInPlay = 40;
constexpr int parkedTicks = 50;

GameWindow* current = nullptr;
// Timer messages reach the game only while this is set: the game's own timers and the replay's
// clock run as usual, but a tick is ours to give.
bool ticksAllowed = false;

MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (current == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (msg == WM_TIMER && !ticksAllowed) return nullptr;
    return current->dispatch(hwnd, msg, mp1, mp2);
}

class Dumper {
public:
    explicit Dumper(std::string out) : out_(std::move(out)), index_(out_ + "/index.txt", std::ios::app) {}

    bool open(const std::string& recording = {}) {
        game_ = std::make_unique<GameWindow>(frameProc);
        current = game_.get();
        if (!recording.empty()) {
            std::string error;
            if (!game_->replayPlayer().load(recording, &error)) {
                std::fprintf(stderr, "web_desktop_frames: %s\n", error.c_str());
                return false;
            }
        }
        window_.answerBoxes(MBID_OK);
        if (!window_.open(*game_, frameProc)) return false;
        window_.pump();
        return true;
    }

    void click(int x, int y) {
        window_.moveMouse(x, y);
        window_.pump();
        window_.click(x, y);
        window_.pump();
    }
    void close() {
        window_.close();
        current = nullptr;
        game_.reset();
    }

    // Writes the client's picture; false when it is not the window's size or not written.
    bool save(const std::string& name) {
        window_.pump();
        const QImage picture = window_.picture().convertToFormat(QImage::Format_RGB888);
        if (picture.width() != layout::screenWidth || picture.height() != layout::screenHeight) {
            std::fprintf(stderr, "web_desktop_frames: %s is %d x %d\n", name.c_str(), picture.width(),
                         picture.height());
            return false;
        }
        if (!picture.save(QString::fromStdString(out_ + "/" + name + ".png"), "PNG")) return false;
        index_ << name << " phase=" << game_->inspect().phase() << " level=" << game_->inspect().levelIndex()
               << " score=" << game_->inspect().score() << "\n";
        last_ = picture;
        return true;
    }
    const QImage& last() const { return last_; }

    void key(bool press, int qtKey, const QString& text = {}) {
        if (press) {
            window_.pressKey(qtKey, text);
        } else {
            window_.releaseKey(qtKey, text);
        }
        window_.pump();
    }
    // The game's timer ticks, dispatched one by one.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            window_.post(WM_TIMER, MPFROMSHORT(1), nullptr);
            ticksAllowed = true;
            window_.pump();
            ticksAllowed = false;
        }
    }
    void command(USHORT id) {
        window_.post(WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        window_.pump();
    }
    GameWindow& game() { return *game_; }
    void pump() { window_.pump(); }
    std::ofstream& index() { return index_; }

private:
    std::string out_;
    std::ofstream index_;
    std::unique_ptr<GameWindow> game_;
    TestWindow window_;
    QImage last_;
};

// The level's intro, as the screen tour shows it.
void showIntro(Dumper& d, int level) {
    GameWindowSetup::setLevel(d.game(), level);
    d.game().showLevelIntro(false);
    d.pump();
}

bool screens(Dumper& d) {
    if (!d.open()) return false;
    bool ok = d.save("title");
    d.key(true, Qt::Key_Return);
    d.key(false, Qt::Key_Return);
    ok = ok && d.game().inspect().phase() == PhaseLevelIntro && d.save("intro-0");
    for (int level = 1; ok && level <= layout::levelCount; ++level) {
        showIntro(d, level);
        ok = d.game().inspect().phase() == PhaseLevelIntro && d.save("intro-" + std::to_string(level));
    }
    showIntro(d, 0);
    // Held down: the release launches the ball. The first tick draws the paddle and the ball.
    d.key(true, Qt::Key_Return);
    d.ticks(1);
    ok = ok && d.game().inspect().phase() == PhasePlaying && d.save("play-0-parked");
    const QImage parked = d.last();
    d.ticks(parkedTicks - 1);
    ok = ok && d.save("play-0-parked-" + std::to_string(parkedTicks));
    if (ok && d.last() != parked) {
        std::fprintf(stderr, "web_desktop_frames: the parked frame changed in %d ticks\n", parkedTicks);
        ok = false;
    }
    d.key(false, Qt::Key_Return);
    d.ticks(ticksInPlay);
    ok = ok && d.save("play-0-launched");
    for (int level = 1; ok && level < layout::levelCount; ++level) {
        d.command(MenuNew);
        showIntro(d, level);
        d.key(true, Qt::Key_Return);
        d.key(false, Qt::Key_Return);
        d.ticks(ticksInPlay);
        ok = d.game().inspect().phase() == PhasePlaying && d.game().inspect().levelIndex() == level &&
             d.save("play-" + std::to_string(level));
    }
    d.command(MenuNew);
    d.key(true, Qt::Key_Return);
    d.key(false, Qt::Key_Return);
    d.key(true, Qt::Key_Escape);
    d.key(false, Qt::Key_Escape);
    ok = ok && d.game().inspect().phase() == PhaseEnding && d.save("give-up");
    d.close();
    return ok;
}

// Enter to the intro, Enter's press and release into play (the release launches), no tick.
void enterPlay(Dumper& d) {
    d.key(true, Qt::Key_Return);
    d.key(false, Qt::Key_Return);
    d.key(true, Qt::Key_Return);
    d.key(false, Qt::Key_Return);
}

bool hallFrames(Dumper& d) {
    if (!d.open()) return false;
    enterPlay(d);
    bool ok = d.game().inspect().phase() == PhasePlaying;
    GameWindowSetup::setScore(d.game(), 1234);
    // The paddle sent away: the ball is lost and the game ends.
    d.key(true, Qt::Key_Left);
    int ticks = 0;
    while (ok && d.game().inspect().phase() == PhasePlaying && ticks < 10000) {
        d.ticks(1);
        ++ticks;
    }
    d.key(false, Qt::Key_Left);
    d.index() << "lost " << ticks << "\n";
    ok = ok && d.game().inspect().nameEntryActive() && d.save("name-entry");
    const std::string characters = d.game().inspect().nameEntry().entryCharacters.get();
    for (char ch : std::string("WEB#")) {
        const int index = static_cast<int>(characters.find(ch));
        const int column = index % layout::gridColumns;
        const int row = index / layout::gridColumns;
        const int x = layout::gridLeft + column * layout::gridCellWidth + layout::gridCellWidth / 3;
        const int y = layout::gridTop + layout::gridCellHeight / 2 - row * layout::gridCellHeight;
        d.index() << "cell " << x << " " << layout::screenHeight - 1 - y << "\n";
        d.click(x, y);
    }
    ok = ok && !d.game().inspect().nameEntryActive() && d.save("hall-stored");
    d.close();
    if (!ok || !d.open()) return false;
    enterPlay(d);
    d.key(true, Qt::Key_Escape);
    d.key(false, Qt::Key_Escape);
    ok = d.game().inspect().phase() == PhaseEnding && d.save("hall-after-reload");
    d.close();
    return ok;
}

bool replayFrames(Dumper& d, const std::string& recording) {
    if (!d.open(recording)) return false;
    GameWindow& game = d.game();
    ReplayPlayer& player = game.replayPlayer();
    bool ok = true;
    std::uint32_t saved = 0;
    while (ok && player.state() == ReplayPlayer::State::Playing) {
        // The replay hands its ticks to the game itself.
        ticksAllowed = true;
        player.step();
        ticksAllowed = false;
        d.pump();
        const std::uint32_t tick = player.ticks();
        if (tick != saved && tick % replay::checkpointInterval == 0 &&
            player.state() == ReplayPlayer::State::Playing) {
            ok = d.save("replay-" + std::to_string(tick));
            saved = tick;
        }
    }
    ok = ok && d.save("replay-end");
    d.index() << "end level=" << game.inspect().levelIndex() << " score=" << game.inspect().score()
              << " ticks=" << player.ticks() << " state=" << static_cast<int>(player.state()) << "\n";
    std::printf("%s\n", player.summary().c_str());
    const bool finished = player.state() == ReplayPlayer::State::Finished;
    d.close();
    return ok && finished;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s FOLDER OUT [RECORDING]\n", argv[0]);
        return 2;
    }
    const std::string out = std::filesystem::absolute(argv[2]).string();
    const std::string recording = argc == 4 ? std::filesystem::absolute(argv[3]).string() : std::string();
    std::filesystem::create_directories(out);
    std::filesystem::remove(out + "/index.txt");
    // An empty profile and recordings of our own: the title shows no one's high score.
    const std::string home = out + "/home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/data");
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    std::filesystem::current_path(argv[1]);

    Dumper dumper(out);
    if (!screens(dumper)) return 1;
    setenv("XDG_CONFIG_HOME", (home + "/config-hall").c_str(), 1);
    if (!hallFrames(dumper)) return 1;
    if (!recording.empty() && !replayFrames(dumper, recording)) return 1;
    return 0;
}
