// SPDX-License-Identifier: MIT
#include "tests/game/replay.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win.h"
#include "tests/game/game_fixture.h"

namespace game_test {

namespace {

// Keeps recordings as plain text, feeds their events to a game window, and opens a window or runs
// a child program for the tools and tests. A replay calls startLevelZero once, then sends a tick's
// events before calling tick, and result gathers the numbers to compare. toolGame is shared state
// through which the plain function toolProc reaches the game object, so one ToolGame can be open
// at a time.
GameWindow* toolGame = nullptr;

MRESULT toolProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return toolGame != nullptr ? toolGame->dispatch(hwnd, msg, mp1, mp2)
                               : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

int qtKeyOf(const std::string& key) {
    if (key == "Left") return Qt::Key_Left;
    if (key == "Right") return Qt::Key_Right;
    if (key == "Space") return Qt::Key_Space;
    return 0;
}

}  // namespace

// Events are appended to out as lines are read, so out should start empty and may be part filled
// on false. For example, key 12 press Left gives tick 12, press true, key Left.
bool readRecording(const std::string& path, Recording* out) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    bool ended = false;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "key") {
            ReplayEvent event;
            std::string action;
            in >> event.tick >> action >> event.key;
            if (!in || (action != "press" && action != "release") || qtKeyOf(event.key) == 0) return false;
            event.press = action == "press";
            out->events.push_back(event);
        } else if (kind == "end") {
            ReplayResult& r = out->result;
            std::string score, blocks, phase, level;
            in >> r.ticks >> score >> r.score >> blocks >> r.blocksLeft >> phase >> r.phase >> level >>
                r.levelIndex;
            // The label words are compared too, so a line with its fields in another order is
            // refused.
            if (!in || score != "score" || blocks != "blocks" || phase != "phase" || level != "level")
                return false;
            ended = true;
        } else {
            return false;
        }
    }
    // A file of events with no end line has no result to compare with and is refused.
    return ended;
}

bool writeRecording(const std::string& path, const Recording& recording) {
    std::ofstream file(path);
    file << "# Level 0 played by keeping the paddle under the ball; key events by timer tick.\n";
    for (const ReplayEvent& event : recording.events) {
        file << "key " << event.tick << (event.press ? " press " : " release ") << event.key << "\n";
    }
    const ReplayResult& r = recording.result;
    file << "end " << r.ticks << " score " << r.score << " blocks " << r.blocksLeft << " phase " << r.phase
         << " level " << r.levelIndex << "\n";
    return static_cast<bool>(file);
}

void ReplayDriver::startLevelZero() {
    window_.pressKey(Qt::Key_Return);
    window_.pump();
    window_.releaseKey(Qt::Key_Return);
    window_.pump();
    // From here ticks come from tick(), which posts the same timer id 1; a real timer message
    // would add a tick that the recording does not count.
    WinStopTimer(window_.anchor(), window_.client(), 1);
    window_.pressKey(Qt::Key_Return);
    window_.pump();
    window_.releaseKey(Qt::Key_Return);
    window_.pump();
}

// event.tick is not looked at here: the caller chooses the moment.
void ReplayDriver::send(const ReplayEvent& event) {
    const int key = qtKeyOf(event.key);
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    if (event.press) {
        window_.pressKey(key, text);
    } else {
        window_.releaseKey(key, text);
    }
    window_.pump();
}

void ReplayDriver::tick() {
    window_.post(WM_TIMER, MPFROMSHORT(1), nullptr);
    window_.pump();
}

ReplayResult ReplayDriver::result(int ticks) const {
    ReplayResult r;
    r.ticks = ticks;
    r.score = game_.inspect().score();
    r.blocksLeft = GameWindowSetup::playfield(game_).query(QueryBlocksLeft);
    r.phase = game_.inspect().phase();
    r.levelIndex = game_.inspect().levelIndex();
    return r;
}

// folder must be absolute, because paths are still built from it after it has become the current
// folder of the whole process.
bool ToolGame::open(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    Settings settings;
    settings.profile = folder + "/profile.ini";
    // The unnamed stream closes at the end of the statement, so the text is written out before the
    // window reads it.
    std::ofstream(folder + "/initial.txt") << settings.text();
    writeBmp(folder + "/chip.bmp", testChipSheet());
    // The window reads initial.txt as it is made.
    game = std::make_unique<GameWindow>(toolProc);
    // Set before the window opens, so that messages sent during opening reach the game and not the
    // default procedure.
    toolGame = game.get();
    window.answerBoxes(MBID_OK);
    if (!window.open(*game, toolProc)) return false;
    window.pump();
    return true;
}

// The window goes first, while toolProc can still pass its last messages to the game; the pointer
// is cleared before its object is destroyed.
void ToolGame::close() {
    window.close();
    toolGame = nullptr;
    game.reset();
}

VerifyRun runVerify(const std::string& program, const std::string& folder, const std::string& name) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(variable);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QString::fromStdString(program), {"--verify", QString::fromStdString(name)});
    VerifyRun run;
    // Also false when the program could not start; run then keeps status -1 and empty output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // An exit code has meaning only after a normal exit, so a crash gives -1 as well.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace game_test
