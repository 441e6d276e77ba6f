// SPDX-License-Identifier: MIT
// Drawing services: the transfers and text of one game tick and of a full-screen copy.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/layout.h"
#include "platform/gpi.h"
#include "platform/win.h"

namespace {

// Times bit-block transfers, text output and the copying of bitmap rows through the Gpi calls. The
// memory benchmarks draw between Space objects, each an offscreen 24-bit picture, made before the
// timed loop so that only the drawing calls are measured. The window benchmark copies from such a
// picture into a real client window, which is made on first use and kept for the rest of the run.
constexpr LONG screenWidth = layout::screenWidth, screenHeight = layout::screenHeight;

struct Space {
    HDC dc;
    HPS ps;
    HBITMAP bitmap;

    Space(LONG width, LONG height) {
        dc = DevOpenDC(1, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{width, height};
        // PU_PELS makes coordinates count in pels, and GPIA_ASSOC ties the space to the device
        // context at creation, so dc must be opened first.
        ps = GpiCreatePS(1, dc, &size, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        header.cx = static_cast<ULONG>(width);
        header.cy = static_cast<ULONG>(height);
        header.cPlanes = 1;
        header.cBitCount = 24;
        bitmap = GpiCreateBitmap(ps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(ps, bitmap);
    }
    ~Space() {
        // Selecting NULLHANDLE hands back the bitmap that was selected; it has to be out of the
        // space before it can be deleted. The space then goes before the device context it is
        // associated with.
        GpiDeleteBitmap(GpiSetBitmap(ps, NULLHANDLE));
        GpiDestroyPS(ps);
        DevCloseDC(dc);
    }
};

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// One real client window for the whole run.
HWND benchWindow() {
    // The static initialiser runs once, so both arguments of the window benchmark and its repeated
    // runs share one window.
    static HWND client = [] {
        // Qt reads this variable when the GUI application is created, so it is set first; the
        // final 0 keeps a value the user has already set.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const HAB hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "bench", &clientProc, CS_SIZEREDRAW, 0);
        ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
        HWND made = NULLHANDLE;
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "bench", "bench", 0, NULLHANDLE, 1, &made);
        // Handles the events left over from creating the window now, so that they do not fall into
        // a timed loop.
        QCoreApplication::processEvents();
        return made;
    }();
    return client;
}

void BM_BlitScreenMemoryToMemory(benchmark::State& state) {
    Space from(screenWidth, screenHeight), to(screenWidth, screenHeight);
    // Target lower left, target upper right (exclusive), source lower left; with three points the
    // copy is not scaled.
    POINTL points[3] = {{0, 0}, {screenWidth, screenHeight}, {0, 0}};
    for (auto _ : state)
        benchmark::DoNotOptimize(GpiBitBlt(to.ps, from.ps, 3, points, ROP_SRCCOPY, BBO_IGNORE));
}
BENCHMARK(BM_BlitScreenMemoryToMemory);

// The transfer into the retained picture; with shown = 1 Qt also paints it to the (offscreen) screen.
void BM_BlitScreenMemoryToWindow(benchmark::State& state) {
    const HWND client = benchWindow();
    Space from(screenWidth, screenHeight);
    HPS window = WinGetPS(client);
    POINTL points[3] = {{0, 0}, {screenWidth, screenHeight}, {0, 0}};
    const bool shown = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GpiBitBlt(window, from.ps, 3, points, ROP_SRCCOPY, BBO_IGNORE));
        if (shown) QCoreApplication::processEvents();
    }
    WinReleasePS(window);
    if (window == NULLHANDLE) state.SkipWithError("no window");
}
BENCHMARK(BM_BlitScreenMemoryToWindow)->Arg(0)->Arg(1);

// How a sprite is drawn: the image ORed in, then the mask ANDed.
void BM_SpritePair32(benchmark::State& state) {
    Space chip(192, 32), screen(screenWidth, screenHeight);
    // Both cells land on the same 32 x 32 target, 100 to 132 on each axis: the image comes from x
    // 32 to 64 of the sheet, the mask from x 0 to 32.
    POINTL image[3] = {{100, 100}, {132, 132}, {32, 0}};
    POINTL mask[3] = {{100, 100}, {132, 132}, {0, 0}};
    for (auto _ : state) {
        GpiBitBlt(screen.ps, chip.ps, 3, image, ROP_SRCPAINT, BBO_IGNORE);
        benchmark::DoNotOptimize(GpiBitBlt(screen.ps, chip.ps, 3, mask, ROP_SRCAND, BBO_IGNORE));
    }
}
BENCHMARK(BM_SpritePair32);

void BM_CharStringAt12(benchmark::State& state) {
    Space screen(screenWidth, screenHeight);
    FATTRS attrs{};
    attrs.usRecordLength = sizeof attrs;
    std::strcpy(attrs.szFacename, "Tms Rmn");
    attrs.lMaxBaselineExt = 20;
    attrs.lAveCharWidth = 7;
    // The font is created and selected once, outside the loop, so its cost is not in the figure.
    GpiCreateLogFont(screen.ps, nullptr, 1, &attrs);
    GpiSetCharSet(screen.ps, 1);
    GpiSetColor(screen.ps, CLR_WHITE);
    POINTL at{295, 61};
    for (auto _ : state) benchmark::DoNotOptimize(GpiCharStringAt(screen.ps, &at, 12, "Score 123456"));
}
BENCHMARK(BM_CharStringAt12);

// A whole picture in and out as 24-bit rows, as the loader and the picture effects do.
void BM_BitmapBitsScreen(benchmark::State& state) {
    Space screen(screenWidth, screenHeight);
    // Rows are padded to 4 bytes: 420 pels of 24 bits are 10080 bits, giving 315 words or 1260
    // bytes a row.
    std::vector<BYTE> rows(static_cast<size_t>(((screenWidth * 24 + 31) / 32) * 4) * screenHeight, 0x5A);
    BITMAPINFO2 info{};
    info.cbFix = sizeof(BITMAPINFOHEADER2);
    info.cx = screenWidth;
    info.cy = screenHeight;
    info.cPlanes = 1;
    info.cBitCount = 24;
    // 1 reads the picture out into rows, 0 writes rows into the picture.
    const bool query = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(query ? GpiQueryBitmapBits(screen.ps, 0, screenHeight, rows.data(), &info)
                                       : GpiSetBitmapBits(screen.ps, 0, screenHeight, rows.data(), &info));
    }
}
BENCHMARK(BM_BitmapBitsScreen)->ArgName("query")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
