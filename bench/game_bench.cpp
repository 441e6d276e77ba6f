// SPDX-License-Identifier: MIT
// The game window's drawing in play, in a real offscreen window: a tick's erase and redraw, a
// block hit, the full redraw, whole timer ticks, and the level starts and intros with the
// installation's pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "game/game_window.h"
#include "graphics/draw_helpers.h"
#include "platform/win.h"

namespace {

GameWindow* theGame = nullptr;

MRESULT benchWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return theGame != nullptr ? theGame->dispatch(hwnd, msg, mp1, mp2)
                              : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A 192 x 32 chip sheet of 24-bit pels: every cell opaque in one colour.
void writeChipSheet(const std::string& path) {
    const int width = 192, height = 32, rowBytes = width * 3;
    std::vector<unsigned char> file = {'B', 'M'};
    auto put32 = [&file](unsigned v) {
        for (int i = 0; i < 4; ++i) file.push_back((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&file](unsigned v) {
        file.push_back(v & 0xFF);
        file.push_back((v >> 8) & 0xFF);
    };
    put32(54 + rowBytes * height);
    put32(0);
    put32(54);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            file.push_back(static_cast<unsigned char>(x * 7));
            file.push_back(static_cast<unsigned char>(y * 5));
            file.push_back(0x80);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

void pumpQueue(HAB anchor) {
    QMSG message;
    while (WinPeekMsg(anchor, &message, NULLHANDLE, 0, 0, PM_REMOVE)) {
        if (message.msg == WM_QUIT) return;
        WinDispatchMsg(anchor, &message);
    }
}

// One game in level 0 in an offscreen window, shared by the benchmarks.
struct Game {
    std::string folder;
    std::unique_ptr<GameWindow> window;
    HAB anchor = 0;
    HMQ queue = 0;
    HWND frame = 0;
    HWND client = 0;

    Game() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        char pattern[] = "/tmp/torvan-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::current_path(folder);
        std::ofstream settings(folder + "/initial.txt");
        settings << folder << "/profile.ini title.bmp ending.bmp chip.bmp\n";
        for (int i = 0; i < 5; ++i) settings << "intro" << i << ".bmp back" << i << ".bmp\n";
        settings << "intro5.bmp\n";
        for (int i = 0; i < 5; ++i) settings << "0x203040 0x605030 1\n";
        settings.close();
        writeChipSheet(folder + "/chip.bmp");
        // The installation's intro and background pictures, for the level starts.
        for (const char* kind : {"intro", "back"}) {
            for (int i = 0; i <= 5; ++i) {
                const std::string name = kind + std::to_string(i) + ".bmp";
                std::error_code ignored;
                std::filesystem::copy_file(TORVAN_DATA_DIR "/" + name, folder + "/" + name, ignored);
            }
        }
        // With the help library in reach no error box waits for an answer.
        setenv("HELP", TORVAN_SOURCE_DIR "/resources", 1);
        window = std::make_unique<GameWindow>(benchWindowProc);
        theGame = window.get();
        anchor = WinInitialize(0);
        window->anchorBlock = anchor;
        queue = WinCreateMsgQueue(anchor, 0);
        WinRegisterClass(anchor, appWindowTitle, benchWindowProc, CS_SIZEREDRAW, 0);
        ULONG flags = appFrameFlags;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, appWindowTitle, appWindowTitle, 0,
                                   NULLHANDLE, 1, &client);
        pumpQueue(anchor);
        window->startNewGame();
        WinStopTimer(anchor, client, 1);
        window->startLevel();
        pumpQueue(anchor);
    }
    ~Game() {
        WinDestroyWindow(frame);
        WinDestroyMsgQueue(queue);
        WinTerminate(anchor);
        window.reset();
        theGame = nullptr;
        std::filesystem::current_path("/");
        std::filesystem::remove_all(folder);
    }

    // The ball in free flight in the middle of the play area, the paddle below.
    void ballInFlight() {
        Sprite& ball = GameWindowSetup::playfield(*window).ball;
        ball.x = ball.prevX = 100 << 8;
        ball.y = ball.prevY = 150 << 8;
        ball.vx = 362;
        ball.vy = 362;
        ball.life = 2;
    }
    // The ball just below block 24, moving up: the next step hits it.
    void ballBelowABlock() {
        GameWindowSetup::playfield(*window).blocks[24].life = 1;
        Sprite& ball = GameWindowSetup::playfield(*window).ball;
        ball.x = ball.prevX = 16 << 8;
        ball.y = ball.prevY = 246 << 8;
        ball.vx = 0;
        ball.vy = 512;
        ball.life = 2;
    }
};

std::unique_ptr<Game> theBenchGame;

Game& game() {
    if (!theBenchGame) theBenchGame = std::make_unique<Game>();
    return *theBenchGame;
}

// A tick's drawing without the model: erase and redraw of paddle and ball.
void BM_TickSprites(benchmark::State& state) {
    Game& g = game();
    g.ballInFlight();
    for (auto _ : state) {
        g.window->drawBall(DrawMode::Erase);
        g.window->drawPaddle(DrawMode::Erase);
        g.window->drawPaddle(DrawMode::Draw);
        g.window->drawBall(DrawMode::Draw);
    }
    pumpQueue(g.anchor);
}
BENCHMARK(BM_TickSprites);

// A tick's drawing after a hit: sprites, blocks erased and redrawn, two panel lines on the window.
void BM_TickDrawingWithHit(benchmark::State& state) {
    Game& g = game();
    g.ballInFlight();
    GameWindow& w = *g.window;
    GameWindowSetup::playfield(w).blocks[24].life = 0;
    for (auto _ : state) {
        w.drawBall(DrawMode::Erase);
        w.drawPaddle(DrawMode::Erase);
        w.drawBlocks(DrawMode::Erase);
        w.drawBlocks(DrawMode::Draw);
        w.drawPaddle(DrawMode::Draw);
        w.drawBall(DrawMode::Draw);
        HPS ps = WinGetPS(w.clientWindow);
        selectFont(ps, layout::fontFace, layout::fontHeight, layout::fontWidth);
        w.drawPanelLine(ps, PanelLine::Blocks);
        w.drawPanelLine(ps, PanelLine::Score);
        selectFont(ps, layout::fontFace, layout::fontHeight, layout::fontWidth);
        WinReleasePS(ps);
    }
    GameWindowSetup::playfield(w).blocks[24].life = 1;
    pumpQueue(g.anchor);
}
BENCHMARK(BM_TickDrawingWithHit);

// The rebuild pass: frame, play area, blocks, panel, backdrop copy and the whole window.
void BM_RedrawScreenRebuild(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) g.window->redrawScreen(RedrawPass::Rebuild);
    pumpQueue(g.anchor);
}
BENCHMARK(BM_RedrawScreenRebuild);

// Both passes, as the level start and the fast-forward key run them.
void BM_RedrawScreenBothPasses(benchmark::State& state) {
    Game& g = game();
    g.ballInFlight();
    for (auto _ : state) {
        g.window->redrawScreen(RedrawPass::Sprites);
        g.window->redrawScreen(RedrawPass::Rebuild);
    }
    pumpQueue(g.anchor);
}
BENCHMARK(BM_RedrawScreenBothPasses);

// A whole tick in play with the ball in flight: four steps and the drawing, no hit.
void BM_OnTimerInFlight(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        g.ballInFlight();
        g.window->onTimer(nullptr, nullptr);
    }
    if (g.window->inspect().phase() != PhasePlaying) state.SkipWithError("the game left play");
    pumpQueue(g.anchor);
}
BENCHMARK(BM_OnTimerInFlight);

// A whole tick in play whose first step hits a block.
void BM_OnTimerWithHit(benchmark::State& state) {
    Game& g = game();
    const int score = g.window->inspect().score();
    for (auto _ : state) {
        g.ballBelowABlock();
        g.window->onTimer(nullptr, nullptr);
    }
    if (g.window->inspect().phase() != PhasePlaying || g.window->inspect().score() == score)
        state.SkipWithError("no hit or the game left play");
    GameWindowSetup::setScore(*g.window, score);
    pumpQueue(g.anchor);
}
BENCHMARK(BM_OnTimerWithHit);

// A level start: its background picture read and tinted, the play area and the panel drawn and
// shown. Level 0 is started again at the end, as the other benchmarks expect.
void BM_StartLevel(benchmark::State& state) {
    Game& g = game();
    const int level = static_cast<int>(state.range(0));
    if (!std::filesystem::exists(g.folder + "/back" + std::to_string(level) + ".bmp")) {
        state.SkipWithError("no background picture: build the installation data");
        return;
    }
    for (auto _ : state) {
        GameWindowSetup::setLevel(*g.window, level);
        g.window->startLevel();
    }
    pumpQueue(g.anchor);
    GameWindowSetup::setLevel(*g.window, 0);
    g.window->startLevel();
    pumpQueue(g.anchor);
}
BENCHMARK(BM_StartLevel)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A level's intro screen: its picture read and tinted, and shown.
void BM_LevelIntro(benchmark::State& state) {
    Game& g = game();
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        GameWindowSetup::setLevel(*g.window, level);
        g.window->showLevelIntro(false);
    }
    pumpQueue(g.anchor);
    GameWindowSetup::setLevel(*g.window, 0);
    g.window->startLevel();
    pumpQueue(g.anchor);
}
BENCHMARK(BM_LevelIntro)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBenchGame.reset();
    return 0;
}
