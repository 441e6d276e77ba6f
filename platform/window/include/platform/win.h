// SPDX-License-Identifier: MIT
// Window services: application, message queue, windows and messages, timer, keyboard state,
// menus, message boxes and frame sizing.
#pragma once

#include "platform/os2def.h"

using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};
using PQMSG = QMSG*;

// Messages.
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_SIZE = 0x0007;
// Posted to a client with mp2 FALSE when the program loses the focus to another program's window;
// the program's own menus, boxes and windows taking it do not count.
constexpr ULONG WM_SETFOCUS = 0x000F;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_HELP = 0x0022;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_TIMER = 0x0024;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_MINMAXFRAME = 0x0046;
constexpr ULONG WM_REALIZEPALETTE = 0x005E;
constexpr ULONG WM_MOUSEMOVE = 0x0070;
constexpr ULONG WM_BUTTON1DOWN = 0x0071;
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
constexpr ULONG WM_BUTTON2DOWN = 0x0074;
constexpr ULONG WM_BUTTON2UP = 0x0075;
constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
constexpr ULONG WM_BUTTON3DOWN = 0x0077;
constexpr ULONG WM_BUTTON3UP = 0x0078;
constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
constexpr ULONG WM_CHAR = 0x007A;
constexpr ULONG WM_VRNDISABLED = 0x007E;
constexpr ULONG WM_VRNENABLED = 0x007F;
constexpr ULONG WM_USER = 0x1000;

// Menu messages and attributes.
constexpr ULONG MM_SETITEMATTR = 0x0192;
constexpr ULONG MM_QUERYITEMATTR = 0x0193;
constexpr USHORT MIA_CHECKED = 0x2000;
constexpr USHORT MIA_DISABLED = 0x4000;
constexpr USHORT MIT_NONE = 0xFFFF;  // id of a submenu title item
constexpr USHORT MIS_SUBMENU = 0x0010;

// Command sources (high word of mp2 of WM_COMMAND is unused by the game).
constexpr USHORT CMDSRC_MENU = 2;

// Key flags of WM_CHAR (low 16 bits of mp1).
constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;
constexpr USHORT KC_PREVDOWN = 0x0080;
constexpr USHORT KC_LONEKEY = 0x0100;

// Virtual keys (high 16 bits of mp2 of WM_CHAR).
constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_NEWLINE = 0x08;
constexpr USHORT VK_SHIFT = 0x09;
constexpr USHORT VK_CTRL = 0x0A;
constexpr USHORT VK_ALT = 0x0B;
constexpr USHORT VK_ALTGRAF = 0x0C;
constexpr USHORT VK_PAUSE = 0x0D;
constexpr USHORT VK_CAPSLOCK = 0x0E;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_PRINTSCRN = 0x19;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
constexpr USHORT VK_SCRLLOCK = 0x1C;
constexpr USHORT VK_NUMLOCK = 0x1D;
constexpr USHORT VK_ENTER = 0x1E;
constexpr USHORT VK_SYSRQ = 0x1F;
constexpr USHORT VK_F1 = 0x20;
constexpr USHORT VK_F10 = 0x29;
constexpr USHORT VK_F11 = 0x2A;
constexpr USHORT VK_F12 = 0x2B;

// Frame creation flags.
constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_MENU = 0x00000004;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
constexpr ULONG FCF_DLGBORDER = 0x00000100;
constexpr ULONG FCF_BORDER = 0x00000200;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
constexpr ULONG FCF_TASKLIST = 0x00000800;
constexpr ULONG FCF_ICON = 0x00004000;

// Class and window styles.
constexpr ULONG CS_SIZEREDRAW = 0x00000004;
constexpr ULONG WS_VISIBLE = 0x80000000;

// WinQueryWindow.
constexpr LONG QW_NEXT = 0;
constexpr LONG QW_PREV = 1;
constexpr LONG QW_TOP = 2;
constexpr LONG QW_BOTTOM = 3;
constexpr LONG QW_OWNER = 4;
constexpr LONG QW_PARENT = 5;

// Frame control ids.
constexpr ULONG FID_SYSMENU = 0x8002;
constexpr ULONG FID_TITLEBAR = 0x8003;
constexpr ULONG FID_MINMAX = 0x8004;
constexpr ULONG FID_MENU = 0x8005;
constexpr ULONG FID_CLIENT = 0x8008;

// WinSetWindowPos.
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;

// WinQuerySysValue.
constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;

// WinMessageBox styles and results.
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_INFORMATION = 0x0030;
constexpr ULONG MB_ERROR = 0x0040;
constexpr ULONG MB_WARNING = 0x0020;
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_ERROR = 0xFFFF;

// Starts the window services for this process; 0 when they cannot start. When no display can be
// opened, says so in one line on standard error and ends the process with status 1.
HAB WinInitialize(ULONG options);
// Ends the window services; later calls are harmless and fail.
BOOL WinTerminate(HAB hab);
// Creates the message queue of the calling thread; size 0 is the default.
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
// Destroys a message queue.
BOOL WinDestroyMsgQueue(HMQ hmq);
// Registers a window class and its window procedure.
BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG windowDataBytes);
// Creates a frame with title, menu and icon resources and a client of the class; the client gets
// WM_CREATE before this returns. Writes the client handle to *client.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, PULONG createFlags, PCSZ className, PCSZ title,
                        ULONG clientStyle, HMODULE resources, ULONG resourceId, PHWND client);
// Waits for the next message of the queue; FALSE when it is WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last);
// WinPeekMsg: take the message out of the queue, or only look at it.
constexpr ULONG PM_NOREMOVE = 0x0000;
constexpr ULONG PM_REMOVE = 0x0001;
// The next message of the queue without waiting; FALSE when there is none.
BOOL WinPeekMsg(HAB hab, PQMSG qmsg, HWND filter, ULONG first, ULONG last, ULONG flags);
// Hands a message to its window's procedure and returns its result.
MRESULT WinDispatchMsg(HAB hab, PQMSG qmsg);
// Queues a message for a window; FALSE when the window does not exist.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Calls the window's procedure (or the menu or help window's own handling) at once.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Default processing: WM_CLOSE posts WM_QUIT; everything else answers 0.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Destroys a window and its children; each gets WM_DESTROY.
BOOL WinDestroyWindow(HWND hwnd);
// A related window (QW_PARENT of a client is its frame); 0 when there is none.
HWND WinQueryWindow(HWND hwnd, LONG relation);
// A frame control by id (FID_MENU, FID_CLIENT); 0 when there is none.
HWND WinWindowFromID(HWND parent, ULONG id);
// The window's size as a rectangle with origin (0, 0).
BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect);
// Marks a rectangle of a client (null: all of it) as needing WM_PAINT.
BOOL WinInvalidateRect(HWND hwnd, PRECTL rect, BOOL includeChildren);

// Starts or restarts timer id of a window: WM_TIMER every timeout ms, never two of one timer unread.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeoutMs);
// Stops a timer and drops its unread tick.
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// The state of a key by scan code at this moment: bit 0x8000 while it is down.
LONG WinGetPhysKeyState(HWND desktop, LONG scanCode);

// Shows a modal message box and returns the button id; the queue goes on being dispatched meanwhile.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG windowId, ULONG style);

// A system value such as the screen size (SV_CXSCREEN, SV_CYSCREEN).
LONG WinQuerySysValue(HWND desktop, LONG index);
// Turns a client rectangle into the frame rectangle around it (client TRUE: the other way round).
BOOL WinCalcFrameRect(HWND frame, PRECTL rect, BOOL client);
// Moves, sizes, shows or activates a frame; screen coordinates with the origin at the lower left.
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
// The window's position and size on the screen, origin at the lower left.
BOOL WinQueryWindowScreenRect(HWND hwnd, PRECTL rect);

// This program's own additions to the window services. The client keeps drawing in its own pels:
// sizes it is told (WinQueryWindowRect) and mouse positions stay in them, whatever is shown.

// The whole-number factor the client is shown at in its window: each pel an N x N block. 0 when
// hwnd is no client.
LONG WinQueryClientZoom(HWND client);
// The largest factor whose frame fits the screen's available area; at least 1 (0: no client).
LONG WinQueryMaxClientZoom(HWND client);
// Shows the client at a factor, clamped to 1 .. WinQueryMaxClientZoom; the frame keeps its centre
// and stays on the screen. In full screen the factor is only kept for the way back. Returns the
// client's window factor afterwards (0: no client).
LONG WinSetClientZoom(HWND client, LONG factor);
// Full screen: the client at the largest factor that fits, black around it; FALSE goes back to
// the window's size and place from before.
BOOL WinSetClientFullScreen(HWND client, BOOL on);
BOOL WinQueryClientFullScreen(HWND client);
// Whether the pointer is over the client now, and where it was last seen there (client pels,
// origin lower left; outside 0 .. size - 1 over full screen's black or while a button drags it
// out). FALSE once it has left, and for no client.
BOOL WinQueryClientPointer(HWND client, PPOINTL where);
// Shows a text centred on a dark box (client pels, origin lower left, upper-right exclusive)
// over the picture, which stays unchanged; a null or empty text removes it.
BOOL WinSetClientOverlay(HWND client, const RECTL* area, PCSZ text);
// The same box with lines of text ('\n' between them), each in an equal band from the top; in a
// line with tabs the fields stand in left-aligned columns as wide as their widest field (the
// widest cut short when the box is too narrow), a line without tabs is centred. The line
// highlighted (0 the first, -1 none) is drawn dark on light; the lines whose bits are set in
// dimmed (bit 0 the first line) are drawn in grey.
BOOL WinSetClientOverlayTable(HWND client, const RECTL* area, PCSZ text, LONG highlighted, ULONG dimmed);
// Appends a text item to the menu's submenu with that id (an item of style MIS_SUBMENU); chosen,
// it posts WM_COMMAND with its id to the client as the template's items do. FALSE when there is
// no such submenu.
BOOL WinAddMenuItem(HWND menu, USHORT submenu, USHORT id, PCSZ text, USHORT attributes);
// A small label in a corner of the client, over the picture (which stays unchanged): the text in
// white on a black box as wide as the text and as high as area, against area's right edge
// (client pels, origin lower left, upper-right exclusive). It stays through overlays and screens;
// a null or empty text removes it.
BOOL WinSetClientBadge(HWND client, const RECTL* area, PCSZ text);
// The desktop file the desktop matches the program's windows to (on Wayland, their app id), by its
// name without ".desktop". Called before WinInitialize.
void WinSetDesktopFileName(PCSZ name);
// Sets a frame's title bar text; FALSE when hwnd is no frame.
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
