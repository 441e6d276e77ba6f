// SPDX-License-Identifier: MIT
// Shared inside the drawing services only: the handle tables of device contexts, presentation
// spaces and bitmaps, and the pictures they draw on. Includes Qt.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>

#include "platform/gpi.h"
#include "platform/handle_table.h"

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

// The logical fonts of a space by local id, 1 .. maxLcid: a table in place, so that defining a
// font allocates nothing.
class FontTable {
public:
    static constexpr LONG maxLcid = 254;
    const FontDefinition* find(LONG lcid) const {
        return lcid >= 1 && lcid <= maxLcid && defined_[lcid] ? &fonts_[lcid] : nullptr;
    }
    void define(LONG lcid, const FontDefinition& font) {
        fonts_[lcid] = font;
        defined_[lcid] = true;
        highest_ = std::max(highest_, lcid);
    }
    bool erase(LONG lcid) {
        if (find(lcid) == nullptr) return false;
        defined_[lcid] = false;
        return true;
    }
    void clear() {
        std::fill(defined_, defined_ + highest_ + 1, false);
        highest_ = 0;
    }

private:
    FontDefinition fonts_[maxLcid + 1];
    bool defined_[maxLcid + 1] = {};
    LONG highest_ = 0;
};

enum class SpaceKind { Memory, Window, WindowPaint };

struct PresentationSpace {
    SpaceKind kind = SpaceKind::Memory;
    HDC deviceContext = NULLHANDLE;
    HWND window = NULLHANDLE;
    HBITMAP bitmap = NULLHANDLE;
    LONG colour = CLR_DEFAULT;
    POINTL position{0, 0};
    FontTable fonts;
    LONG currentFont = LCID_DEFAULT;
    // Window spaces: the window's picture as found when the space was got, good while the window
    // services' count of gone windows is the one noted; a released one waits in the pool, dead.
    QImage* picture = nullptr;
    unsigned windowsGoneAt = 0;
    bool live = true;
};

// How the drawing code reaches client windows; installed by the window presentation spaces so that
// memory-only programs need no window services.
struct WindowHooks {
    QImage* (*picture)(HWND) = nullptr;
    void (*changed)(HWND, LONG, LONG, LONG, LONG) = nullptr;
    unsigned (*windowsGone)() = nullptr;
};

// Each kind of handle has the kind in its top 4 bits, so that a handle of one table never finds an
// entry of another; the low 28 bits wrap, passing over handles still in use.
enum class HandleKind : uint32_t { DeviceContext = 1, Space = 2, Bitmap = 3 };
constexpr LHANDLE firstHandle(HandleKind kind) {
    return (static_cast<uint32_t>(kind) << 28) | 1u;
}
constexpr LHANDLE lastHandle(HandleKind kind) {
    return (static_cast<uint32_t>(kind) << 28) | 0x0FFFFFFFu;
}

struct State {
    HandleTable<DeviceContext, LHANDLE> deviceContexts{firstHandle(HandleKind::DeviceContext),
                                                       lastHandle(HandleKind::DeviceContext)};
    HandleTable<PresentationSpace, LHANDLE> spaces{firstHandle(HandleKind::Space),
                                                   lastHandle(HandleKind::Space)};
    HandleTable<Bitmap, LHANDLE> bitmaps{firstHandle(HandleKind::Bitmap), lastHandle(HandleKind::Bitmap)};
    WindowHooks hooks;
    // Released window spaces kept for the next WinGetPS or WinBeginPaint.
    static constexpr int poolCapacity = 8;
    HPS pool[poolCapacity] = {};
    int pooled = 0;
};

// The tables live until the process ends, so that a surface released from any static's destructor
// still finds them (the program's window object is main's, but a tool or test may keep one in a
// static).
State& state();

DeviceContext* findDeviceContext(HDC hdc);
PresentationSpace* findSpace(HPS hps);
Bitmap* findBitmap(HBITMAP hbm);

// The picture a presentation space draws on and where to report changes; image null when it has none
// (no bitmap selected, window gone). A 0 × 0 bitmap gives a valid canvas with a null image.
struct Canvas {
    QImage* image = nullptr;
    HWND window = NULLHANDLE;
    bool valid = false;
};
Canvas canvasOf(PresentationSpace& space);
// Reports a changed rectangle (PM coordinates, upper right exclusive) of a window canvas.
void canvasChanged(const Canvas& canvas, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);

// The 32-bit pel value of a colour index, or false for an index without one.
bool colourValue(LONG index, QRgb* value);

}  // namespace platform_gpi
