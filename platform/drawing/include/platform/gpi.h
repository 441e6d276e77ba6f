// SPDX-License-Identifier: MIT
// Drawing services: device contexts, presentation spaces, 24-bit bitmaps, block transfers,
// colours, lines, boxes, text and logical fonts. Pels, origin at the lower left, y upwards.
#pragma once

#include "platform/os2def.h"

#pragma pack(push, 1)
struct RGB2 {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
};

struct BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
};

// The header's fields followed by the palette (as many entries as the depth needs).
struct BITMAPINFO2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    RGB2 argbColor[1];
};

struct FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    CHAR szFacename[32];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
};
#pragma pack(pop)

static_assert(sizeof(RGB2) == 4);
static_assert(sizeof(BITMAPINFOHEADER2) == 64);
static_assert(sizeof(BITMAPINFO2) == 68);
static_assert(sizeof(FATTRS) == 56);

using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;
using PBITMAPINFO2 = BITMAPINFO2*;
using PFATTRS = FATTRS*;
using PDEVOPENDATA = PSZ*;

// Colour indexes.
constexpr LONG CLR_DEFAULT = -3;
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_BLUE = 1;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_PINK = 3;
constexpr LONG CLR_GREEN = 4;
constexpr LONG CLR_CYAN = 5;
constexpr LONG CLR_YELLOW = 6;
constexpr LONG CLR_NEUTRAL = 7;
constexpr LONG CLR_DARKGRAY = 8;
constexpr LONG CLR_DARKBLUE = 9;
constexpr LONG CLR_DARKRED = 10;
constexpr LONG CLR_DARKPINK = 11;
constexpr LONG CLR_DARKGREEN = 12;
constexpr LONG CLR_DARKCYAN = 13;
constexpr LONG CLR_BROWN = 14;
constexpr LONG CLR_PALEGRAY = 15;

// Raster operations and compression options of GpiBitBlt.
constexpr LONG ROP_SRCCOPY = 0x00CC;
constexpr LONG ROP_SRCPAINT = 0x00EE;
constexpr LONG ROP_SRCAND = 0x0088;
constexpr ULONG BBO_OR = 0;
constexpr ULONG BBO_AND = 1;
constexpr ULONG BBO_IGNORE = 2;

// GpiBox.
constexpr LONG DRO_FILL = 1;
constexpr LONG DRO_OUTLINE = 2;
constexpr LONG DRO_OUTLINEFILL = 3;

// Device contexts and presentation spaces.
constexpr LONG OD_MEMORY = 8;
constexpr ULONG PU_PELS = 0x0008;
constexpr ULONG GPIT_MICRO = 0x1000;
constexpr ULONG GPIA_ASSOC = 0x4000;

// Fonts.
constexpr LONG LCID_DEFAULT = 0;
constexpr USHORT FATTR_FONTUSE_NOMIX = 0x0002;
constexpr LONG FONT_DEFAULT = 1;
constexpr LONG FONT_MATCH = 2;

// GpiCreateBitmap options.
constexpr ULONG CBM_INIT = 0x0004;

// Results.
constexpr LONG GPI_ERROR = 0;
constexpr LONG GPI_OK = 1;
constexpr LONG GPI_ALTERROR = -1;
constexpr HBITMAP HBM_ERROR = 0xFFFFFFFF;
constexpr LONG CLR_ERROR = -255;

// Opens a device context; OD_MEMORY gives a memory context for offscreen bitmaps.
HDC DevOpenDC(HAB hab, LONG type, PCSZ token, LONG count, PDEVOPENDATA data, HDC compatible);
// Closes a device context.
HMF DevCloseDC(HDC hdc);
// Creates a presentation space in pels associated with a device context.
HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL pageSize, ULONG options);
// Destroys a presentation space (its selected bitmap is deselected, not deleted).
BOOL GpiDestroyPS(HPS hps);

// A presentation space drawing on a client window's retained picture; shown at once.
HPS WinGetPS(HWND hwnd);
// Gives back a presentation space from WinGetPS.
BOOL WinReleasePS(HPS hps);
// Starts repainting a window: a presentation space on it; the window no longer needs painting.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL updateRect);
// Ends repainting.
BOOL WinEndPaint(HPS hps);

// Creates a bitmap of the header's size (24 bits per pel are kept); pels undefined unless given.
HBITMAP GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 header, ULONG options, PBYTE initData, PBITMAPINFO2 info);
// Selects a bitmap (0: none) into a memory presentation space; returns the one selected before.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
// Deletes a bitmap that is not selected anywhere.
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Writes rows (bottom first, padded to 4 bytes, in the table's depth) into the selected bitmap.
LONG GpiSetBitmapBits(HPS hps, LONG firstScan, LONG scans, PBYTE bits, PBITMAPINFO2 info);
// Reads rows of the selected bitmap in the table's depth (24 bits), bottom first, padded to 4 bytes.
LONG GpiQueryBitmapBits(HPS hps, LONG firstScan, LONG scans, PBYTE bits, PBITMAPINFO2 info);
// The header of a bitmap (size, 1 plane, 24 bits).
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 header);

// Block transfer of 3 points (target lower left, target upper right exclusive, source lower left),
// unscaled, clipped to both pictures; ROP_SRCCOPY, ROP_SRCPAINT (OR), ROP_SRCAND (AND).
LONG GpiBitBlt(HPS target, HPS source, LONG count, PPOINTL points, LONG rop, ULONG options);

// Sets the current colour (a colour index).
BOOL GpiSetColor(HPS hps, LONG colour);
// The current colour index.
LONG GpiQueryColor(HPS hps);
// Sets the current position.
BOOL GpiMove(HPS hps, PPOINTL point);
// Draws a line from the current position to the point, both ends included; the point becomes current.
LONG GpiLine(HPS hps, PPOINTL point);
// Draws a box from the current position to the corner (DRO_FILL: filled, both corners included).
LONG GpiBox(HPS hps, LONG control, PPOINTL corner, LONG hRound, LONG vRound);
// Draws text in the current colour and font with its baseline starting at the point; background kept.
LONG GpiCharStringAt(HPS hps, PPOINTL point, LONG count, PCH text);

// Defines a logical font under a local id from its attributes; FONT_MATCH or FONT_DEFAULT, GPI_ERROR.
LONG GpiCreateLogFont(HPS hps, const char* name, LONG lcid, PFATTRS attrs);
// Makes a font current by local id (LCID_DEFAULT: the default font).
BOOL GpiSetCharSet(HPS hps, LONG lcid);
// Deletes a logical font definition.
BOOL GpiDeleteSetId(HPS hps, LONG lcid);
