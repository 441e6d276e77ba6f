// SPDX-License-Identifier: MIT
// The program's window object is a static: its surfaces are released after main returns, after the
// window services have ended and the Qt application is gone. Exit status 0 only when every release
// still works and the space left on the window fails harmlessly; the sanitizer build checks leaks.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gpi.h"
#include "platform/win.h"

namespace {

// Checks that drawing resources can still be released once main has returned. main opens a window,
// makes four surfaces in the static theOwner, draws text, copies it to the window and then ends
// the window services while the handles are still held. The destructor of theOwner does the
// releasing afterwards. Since main has returned 0 by then, a failure there has to set the exit
// status itself, through fail.
struct Surface {
    HDC dc = NULLHANDLE;
    HPS ps = NULLHANDLE;
    HBITMAP bitmap = NULLHANDLE;
};

// Called while statics are being destroyed, where std::exit would be undefined; _Exit ends the
// process at once with status 1.
void fail(const char* what) {
    std::fprintf(stderr, "teardown: %s\n", what);
    std::_Exit(1);
}

class StaticOwner {
public:
    ~StaticOwner() {
        // main left font id 1 current on the first surface, so the default is selected before that
        // id is deleted.
        if (!GpiSetCharSet(surfaces[0].ps, LCID_DEFAULT)) fail("GpiSetCharSet");
        if (!GpiDeleteSetId(surfaces[0].ps, 1)) fail("GpiDeleteSetId");
        POINTL corner{1, 1};
        // The window is gone but its space is not: drawing must report an error, and the handle
        // must still be accepted by the release below.
        if (GpiBox(windowSpace, DRO_FILL, &corner, 0, 0) != GPI_ERROR) fail("drawing on a gone window");
        if (!WinReleasePS(windowSpace)) fail("WinReleasePS");
        // Runs backwards, in the reverse order of creation in main.
        for (int i = 3; i >= 0; --i) {
            const HBITMAP selected = GpiSetBitmap(surfaces[i].ps, NULLHANDLE);
            // The bitmap main selected must still be the one in the space.
            if (selected != surfaces[i].bitmap) fail("GpiSetBitmap");
            if (!GpiDeleteBitmap(selected)) fail("GpiDeleteBitmap");
            if (!GpiDestroyPS(surfaces[i].ps)) fail("GpiDestroyPS");
            if (DevCloseDC(surfaces[i].dc) != 1) fail("DevCloseDC");
        }
        std::fputs("teardown: released\n", stderr);
    }

    Surface surfaces[4];
    HPS windowSpace = NULLHANDLE;
};

// Constructed before main with null handles, which main fills in; destroyed after main returns.
StaticOwner theOwner;

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

int main() {
    // The final 0 keeps a platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const HAB hab = WinInitialize(0);
    const HMQ queue = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "teardown", &clientProc, CS_SIZEREDRAW, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
    HWND client = NULLHANDLE;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "teardown", "teardown", 0,
                                          NULLHANDLE, 1, &client);
    if (client == NULLHANDLE) return 1;

    for (Surface& s : theOwner.surfaces) {
        s.dc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL size{420, 416};
        s.ps = GpiCreatePS(hab, s.dc, &size, PU_PELS | GPIA_ASSOC);
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        header.cx = 420;
        header.cy = 416;
        header.cPlanes = 1;
        header.cBitCount = 24;
        s.bitmap = GpiCreateBitmap(s.ps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(s.ps, s.bitmap);
    }
    FATTRS attrs{};
    attrs.usRecordLength = sizeof attrs;
    std::strcpy(attrs.szFacename, "Tms Rmn");
    attrs.lMaxBaselineExt = 20;
    attrs.lAveCharWidth = 7;
    HPS screen = theOwner.surfaces[0].ps;
    GpiCreateLogFont(screen, nullptr, 1, &attrs);
    GpiSetCharSet(screen, 1);
    POINTL at{8, 208};
    if (GpiCharStringAt(screen, &at, 6, "TORVAN") != GPI_OK) return 1;
    theOwner.windowSpace = WinGetPS(client);
    POINTL points[3] = {{0, 0}, {420, 416}, {0, 0}};
    if (GpiBitBlt(theOwner.windowSpace, screen, 3, points, ROP_SRCCOPY, BBO_IGNORE) != GPI_OK) return 1;

    // The space in theOwner.windowSpace is deliberately still held here, which gives the
    // destructor its case to check.
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    // Must be checked before returning, as the destructor is meant to run with no application
    // object left.
    if (QCoreApplication::instance() != nullptr) {
        std::fputs("teardown: the Qt application outlived WinTerminate\n", stderr);
        return 1;
    }
    return 0;
}
