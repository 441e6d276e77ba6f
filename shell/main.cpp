// The program's entry and its one window object.
#include "game/game_window.h"
#include "platform/win.h"
#include "shell/app_window.h"

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

static GameWindow theGameWindow(clientWindowProc);

MRESULT clientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return theGameWindow.dispatch(hwnd, msg, mp1, mp2);
}

// Arguments are accepted and have no effect.
int main(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    theGameWindow.run();
    return 0;
}
