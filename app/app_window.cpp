// SPDX-License-Identifier: MIT
#include "app/app_window.h"

#include "platform/trace.h"

// Runs a Presentation Manager window and turns its messages into virtual calls. run creates the
// queue and window, then loops; messages go to the registered procedure, which has to call
// dispatch itself, since run never does. dispatch passes low-numbered messages through admit, then
// to one handler, and decides whether the handler or the default procedure answers. The base
// handlers do no work, so a derived class overrides just those it needs. The window handles stay 0
// until run fills them in.
AppWindow::AppWindow(PFNWP procedure)
    : anchorBlock(0), frameWindow(0), clientWindow(0), windowProcedure(procedure) {}

void AppWindow::run() {
    anchorBlock = WinInitialize(0);
    // Nothing has been created yet, so there is nothing to tear down.
    if (anchorBlock == 0) return;
    const HMQ queue = WinCreateMsgQueue(anchorBlock, 0);
    // The class holds a bare function pointer and no object, so the procedure must be able to find
    // its AppWindow before the next call: WM_CREATE arrives while the window is still being
    // created.
    WinRegisterClass(anchorBlock, appWindowTitle, windowProcedure, CS_SIZEREDRAW, 0);
    ULONG flags = appFrameFlags;
    // appWindowTitle serves twice, first as the client's class, which must match the name just
    // registered, then as the title bar text.
    frameWindow = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, appWindowTitle, appWindowTitle, 0,
                                     NULLHANDLE, 1, &clientWindow);
    trace(" message loop in\n");
    QMSG qmsg;
    while (WinGetMsg(anchorBlock, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(anchorBlock, &qmsg);
    trace(" message loop out\n");
    // Teardown reverses the setup: the window needs its queue, and the queue its anchor block.
    WinDestroyWindow(frameWindow);
    WinDestroyMsgQueue(queue);
    WinTerminate(anchorBlock);
}

MRESULT AppWindow::dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Just the low 16 bits count: 0x10020 is handled as 0x0020, by admit and the default procedure
    // too.
    const USHORT number = static_cast<USHORT>(msg);
    // The default must process the same message that picked the handler.
    auto deflt = [&] { return WinDefWindowProc(hwnd, number, mp1, mp2); };
    // A negative result wraps, so -1 becomes the largest ULONG.
    auto result = [](int32_t value) { return MRFROMLONG(static_cast<ULONG>(value)); };
    // Kept: every message above 0x7F goes straight to the default, as in the old game.
    if (number > 0x7F) return deflt();
    MRESULT answer = nullptr;
    // admit also sees messages up to 0x7F that have no case below. If it refuses one without
    // setting the result, the answer is null.
    if (!admit(number, mp1, mp2, &answer)) return answer;
    // Kept: each handler's result rule is the old game's, one by one: some results are dropped
    // and the default runs, some are the answer, some pick between a constant and the default
    // (onChar's -1, the button-ups' and onMouseMove's 0, onSize's and onTimer's 1). Handlers are
    // written against these values; the tests pin them.
    switch (number) {
        case WM_CREATE:
            // frameWindow is still unset here, because WinCreateStdWindow has not returned, so the
            // frame is looked up as the client's parent.
            onCreate(WinQueryWindow(hwnd, QW_PARENT), hwnd, mp1, mp2);
            return deflt();
        case WM_CLOSE:
            onClose(mp1, mp2);
            // The default procedure posts WM_QUIT for WM_CLOSE, which ends the loop in run.
            // onClose cannot prevent that; an admit that returns false can.
            return deflt();
        case WM_DESTROY:
            onDestroy(mp1, mp2);
            return deflt();
        case WM_SIZE:
            return onSize(mp1, mp2) == OneOrDefault::AnswerOne ? result(1) : deflt();
        case WM_MINMAXFRAME:
            return onMinMaxFrame(mp1, mp2) == OneOrDefault::AnswerOne ? result(1) : deflt();
        case WM_PAINT:
            // The default never runs for WM_PAINT, so an override must validate the update region
            // itself, as WinBeginPaint does, or the message keeps coming.
            return result(onPaint(mp1, mp2));
        case WM_COMMAND:
            return result(onCommand(mp1, mp2));
        case WM_CHAR:
            // The enumerator's number is not the answer: Taken is -1 but answers 0, while Passed
            // is 0 and runs the default.
            return onChar(mp1, mp2) == KeyResult::Taken ? result(0) : deflt();
        case WM_TIMER:
            return onTimer(mp1, mp2) == OneOrDefault::AnswerOne ? result(1) : deflt();
        case WM_SETFOCUS:
            onSetFocus(mp1, mp2);
            return deflt();
        case WM_REALIZEPALETTE:
            return result(onRealizePalette(mp1, mp2));
        case WM_BUTTON1DOWN:
            onButton1Down(mp1, mp2);
            return deflt();
        case WM_BUTTON2DOWN:
            onButton2Down(mp1, mp2);
            return deflt();
        case WM_BUTTON3DOWN:
            onButton3Down(mp1, mp2);
            return deflt();
        case WM_BUTTON1UP:
            return onButton1Up(mp1, mp2) == ZeroOrDefault::AnswerZero ? result(0) : deflt();
        case WM_BUTTON2UP:
            return onButton2Up(mp1, mp2) == ZeroOrDefault::AnswerZero ? result(0) : deflt();
        case WM_BUTTON3UP:
            return onButton3Up(mp1, mp2) == ZeroOrDefault::AnswerZero ? result(0) : deflt();
        case WM_BUTTON1DBLCLK:
            onButton1DblClk(mp1, mp2);
            return deflt();
        case WM_BUTTON2DBLCLK:
            onButton2DblClk(mp1, mp2);
            return deflt();
        case WM_BUTTON3DBLCLK:
            onButton3DblClk(mp1, mp2);
            return deflt();
        case WM_MOUSEMOVE:
            return onMouseMove(mp1, mp2) == ZeroOrDefault::AnswerZero ? result(0) : deflt();
        case WM_VRNENABLED:
            return result(onVisibleRegionEnabled(mp1, mp2));
        case WM_VRNDISABLED:
            return result(onVisibleRegionDisabled(mp1, mp2));
        default:
            return deflt();
    }
}

bool AppWindow::admit(ULONG, MPARAM, MPARAM, MRESULT*) {
    return true;
}

void AppWindow::onCreate(HWND, HWND, MPARAM, MPARAM) {}
void AppWindow::onClose(MPARAM, MPARAM) {}
void AppWindow::onDestroy(MPARAM, MPARAM) {}
OneOrDefault AppWindow::onSize(MPARAM, MPARAM) {
    return OneOrDefault::Default;
}
OneOrDefault AppWindow::onMinMaxFrame(MPARAM, MPARAM) {
    return OneOrDefault::Default;
}
int32_t AppWindow::onPaint(MPARAM, MPARAM) {
    return 0;
}
int32_t AppWindow::onCommand(MPARAM, MPARAM) {
    return 0;
}
KeyResult AppWindow::onChar(MPARAM, MPARAM) {
    return KeyResult::Passed;
}
OneOrDefault AppWindow::onTimer(MPARAM, MPARAM) {
    return OneOrDefault::Default;
}
void AppWindow::onSetFocus(MPARAM, MPARAM) {}
int32_t AppWindow::onRealizePalette(MPARAM, MPARAM) {
    return 0;
}
void AppWindow::onButton1Down(MPARAM, MPARAM) {}
void AppWindow::onButton2Down(MPARAM, MPARAM) {}
void AppWindow::onButton3Down(MPARAM, MPARAM) {}
// Unlike the presses, releases stop here unless an override returns PassToDefault.
ZeroOrDefault AppWindow::onButton1Up(MPARAM, MPARAM) {
    return ZeroOrDefault::AnswerZero;
}
ZeroOrDefault AppWindow::onButton2Up(MPARAM, MPARAM) {
    return ZeroOrDefault::AnswerZero;
}
ZeroOrDefault AppWindow::onButton3Up(MPARAM, MPARAM) {
    return ZeroOrDefault::AnswerZero;
}
void AppWindow::onButton1DblClk(MPARAM, MPARAM) {}
void AppWindow::onButton2DblClk(MPARAM, MPARAM) {}
void AppWindow::onButton3DblClk(MPARAM, MPARAM) {}
ZeroOrDefault AppWindow::onMouseMove(MPARAM, MPARAM) {
    return ZeroOrDefault::AnswerZero;
}
// This 0 is the final answer; the default procedure is not consulted.
int32_t AppWindow::onVisibleRegionEnabled(MPARAM, MPARAM) {
    return 0;
}
int32_t AppWindow::onVisibleRegionDisabled(MPARAM, MPARAM) {
    return 0;
}
