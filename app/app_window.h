// SPDX-License-Identifier: MIT
// Base class of the program's window object: its window handles, the message loop, and the
// dispatch of each window message to one of 23 handlers.
#pragma once

#include <cstdint>

#include "platform/win.h"

// The results that dispatch tells apart, one type for each rule; which handler has which rule is
// in dispatch. A handler whose result is the answer returns it as it stands (int32_t); one whose
// result is dropped returns nothing.
// onChar: Taken answers 0 and the default procedure never sees the key; Passed lets it see it.
enum class KeyResult : int32_t { Taken = -1, Passed = 0 };
// onSize, onMinMaxFrame, onTimer: AnswerOne answers 1 without the default procedure.
enum class OneOrDefault : int32_t { Default = 0, AnswerOne = 1 };
// onButton1Up to onButton3Up, onMouseMove: AnswerZero answers 0 without the default procedure.
enum class ZeroOrDefault : int32_t { AnswerZero = 0, PassToDefault = -1 };

class AppWindow {
public:
    // Keeps the window procedure that run registers; no window exists yet.
    explicit AppWindow(PFNWP procedure);
    virtual ~AppWindow() = default;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Brings up the window services, creates the frame and client, pumps messages until WM_QUIT
    // and tears everything down.
    void run();
    // Hands a client window message to its handler and applies the handler's result rule.
    MRESULT dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    // Sees each message of the table before its handler; false answers the message with *result
    // and no handler runs. The base lets every message through.
    virtual bool admit(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result);

    virtual void onCreate(HWND frame, HWND client, MPARAM mp1, MPARAM mp2);
    virtual void onClose(MPARAM mp1, MPARAM mp2);
    virtual void onDestroy(MPARAM mp1, MPARAM mp2);
    virtual OneOrDefault onSize(MPARAM mp1, MPARAM mp2);
    virtual OneOrDefault onMinMaxFrame(MPARAM mp1, MPARAM mp2);
    virtual int32_t onPaint(MPARAM mp1, MPARAM mp2);
    virtual int32_t onCommand(MPARAM mp1, MPARAM mp2);
    virtual KeyResult onChar(MPARAM mp1, MPARAM mp2);
    virtual OneOrDefault onTimer(MPARAM mp1, MPARAM mp2);
    virtual void onSetFocus(MPARAM mp1, MPARAM mp2);
    virtual int32_t onRealizePalette(MPARAM mp1, MPARAM mp2);
    virtual void onButton1Down(MPARAM mp1, MPARAM mp2);
    virtual void onButton2Down(MPARAM mp1, MPARAM mp2);
    virtual void onButton3Down(MPARAM mp1, MPARAM mp2);
    virtual ZeroOrDefault onButton1Up(MPARAM mp1, MPARAM mp2);
    virtual ZeroOrDefault onButton2Up(MPARAM mp1, MPARAM mp2);
    virtual ZeroOrDefault onButton3Up(MPARAM mp1, MPARAM mp2);
    virtual void onButton1DblClk(MPARAM mp1, MPARAM mp2);
    virtual void onButton2DblClk(MPARAM mp1, MPARAM mp2);
    virtual void onButton3DblClk(MPARAM mp1, MPARAM mp2);
    virtual ZeroOrDefault onMouseMove(MPARAM mp1, MPARAM mp2);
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
