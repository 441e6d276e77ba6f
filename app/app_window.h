// SPDX-License-Identifier: MIT
// Base class of the program's window object: its window handles, the message loop, and the
// dispatch of each window message to one of 23 handlers.
#pragma once

#include <cstdint>

#include "platform/win.h"

// The handler results that dispatch tells apart; which handler gives which is in dispatch.
enum HandlerResult : int32_t {
    // onChar: the key was taken; the message answers 0 and the default procedure never sees it.
    KeyTaken = -1,
    // onChar: the key was not taken; the default procedure sees it.
    KeyPassed = 0,
    // onSize, onMinMaxFrame, onTimer: the message answers 1 without the default procedure.
    AnswerOne = 1,
    // onButton1Up to onButton3Up, onMouseMove: the message answers 0 without the default procedure.
    AnswerZero = 0,
    // onButton1Up to onButton3Up, onMouseMove: the default procedure sees the message.
    PassToDefault = -1,
};

class AppWindow {
public:
    // Keeps the window procedure that run registers; no window exists yet.
    explicit AppWindow(PFNWP windowProcedure);

    // Brings up the window services, creates the frame and client, pumps messages until WM_QUIT
    // and tears everything down; always 0.
    int run();
    // Hands a client window message to its handler and applies the handler's result rule.
    MRESULT dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    // Sees each message of the table before its handler; false answers the message with *result
    // and no handler runs. The base lets every message through.
    virtual bool admit(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result);

    virtual int32_t onCreate(HWND frame, HWND client, MPARAM mp1, MPARAM mp2);
    virtual int32_t onClose(MPARAM mp1, MPARAM mp2);
    virtual int32_t onDestroy(MPARAM mp1, MPARAM mp2);
    virtual int32_t onSize(MPARAM mp1, MPARAM mp2);
    virtual int32_t onMinMaxFrame(MPARAM mp1, MPARAM mp2);
    virtual int32_t onPaint(MPARAM mp1, MPARAM mp2);
    virtual int32_t onCommand(MPARAM mp1, MPARAM mp2);
    virtual int32_t onChar(MPARAM mp1, MPARAM mp2);
    virtual int32_t onTimer(MPARAM mp1, MPARAM mp2);
    virtual int32_t onSetFocus(MPARAM mp1, MPARAM mp2);
    virtual int32_t onRealizePalette(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton1Down(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton2Down(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton3Down(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton1Up(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton2Up(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton3Up(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton1DblClk(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton2DblClk(MPARAM mp1, MPARAM mp2);
    virtual int32_t onButton3DblClk(MPARAM mp1, MPARAM mp2);
    virtual int32_t onMouseMove(MPARAM mp1, MPARAM mp2);
    virtual int32_t onVisibleRegionEnabled(MPARAM mp1, MPARAM mp2);
    virtual int32_t onVisibleRegionDisabled(MPARAM mp1, MPARAM mp2);

    HAB anchorBlock;
    HWND frameWindow;
    HWND clientWindow;
    PFNWP windowProcedure;
};

// The class name and title of the program's window.
inline constexpr const char* appWindowTitle = "TORVAN version 1.11";
// The frame creation flags: title bar, system menu, menu, dialog border, shell position, task
// list and icon.
inline constexpr ULONG appFrameFlags = 0x00004D07;
