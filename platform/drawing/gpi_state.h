// Shared inside the drawing services only: the handle tables of device contexts, presentation
// spaces and bitmaps, and the pictures they draw on. Includes Qt.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "platform/gpi.h"

namespace platform_gpi {

// A bitmap keeps its pels as Format_RGB32, top row first; an empty one has a null image.
struct Bitmap {
    ULONG width = 0;
    ULONG height = 0;
    QImage pels;
    HPS selectedIn = NULLHANDLE;
};

struct DeviceContext {
    HPS associated = NULLHANDLE;
};

// A logical font as defined: what was asked, resolved to a Qt face only when text is drawn.
struct FontDefinition {
    bool serif = true;
    LONG maxBaselineExt = 0;
    LONG aveCharWidth = 0;
};

enum class SpaceKind { Memory, Window, WindowPaint };

struct PresentationSpace {
    SpaceKind kind = SpaceKind::Memory;
    HDC deviceContext = NULLHANDLE;
    HWND window = NULLHANDLE;
    HBITMAP bitmap = NULLHANDLE;
    LONG colour = CLR_DEFAULT;
    POINTL position{0, 0};
    std::map<LONG, FontDefinition> fonts;
    LONG currentFont = LCID_DEFAULT;
};

// How the drawing code reaches client windows; installed by the window presentation spaces so that
// memory-only programs need no window services.
struct WindowHooks {
    QImage* (*picture)(HWND) = nullptr;
    void (*changed)(HWND, LONG, LONG, LONG, LONG) = nullptr;
};

struct State {
    std::unordered_map<HDC, DeviceContext> deviceContexts;
    std::unordered_map<HPS, PresentationSpace> spaces;
    std::unordered_map<HBITMAP, Bitmap> bitmaps;
    uint32_t nextSerial = 1;
    WindowHooks hooks;
};

// The tables live until the process ends: the program's window object releases its surfaces from a
// static destructor, after every other static of ours may be gone.
State& state();

DeviceContext* findDeviceContext(HDC hdc);
PresentationSpace* findSpace(HPS hps);
Bitmap* findBitmap(HBITMAP hbm);

enum class HandleKind : uint32_t { DeviceContext = 1, Space = 2, Bitmap = 3 };
// A fresh handle of the kind, never one in use; a stale one finds nothing until its serial comes
// round again, 2^28 handles later.
LHANDLE newHandle(HandleKind kind);

// The picture a presentation space draws on and where to report changes; image null when it has none
// (no bitmap selected, window gone). A 0 × 0 bitmap gives a valid canvas with a null image.
struct Canvas {
    QImage* image = nullptr;
    HWND window = NULLHANDLE;
    bool valid = false;
};
Canvas canvasOf(const PresentationSpace& space);
// Reports a changed rectangle (PM coordinates, upper right exclusive) of a window canvas.
void canvasChanged(const Canvas& canvas, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);

// The 32-bit pel value of a colour index, or false for an index without one.
bool colourValue(LONG index, QRgb* value);

// Traces the text the first time this flag is seen unset.
void traceOnce(bool& done, const char* text);

}  // namespace platform_gpi
