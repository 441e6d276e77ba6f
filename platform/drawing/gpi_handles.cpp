// SPDX-License-Identifier: MIT
// Device contexts and memory presentation spaces, and the handle tables behind every drawing call.
#include "gpi_state.h"
#include "gpi_test.h"
#include "platform/trace.h"

namespace platform_gpi {

// Built on first use, so other static objects may call it in any order.
State& state() {
    // Never destroyed on purpose; stays reachable, so it is no leak.
    static State* const theState = new State;
    return *theState;
}

DeviceContext* findDeviceContext(HDC hdc) {
    return state().deviceContexts.find(hdc);
}

PresentationSpace* findSpace(HPS hps) {
    PresentationSpace* space = state().spaces.find(hps);
    // A released window space stays in the table for reuse, but its handle counts as unknown until
    // it is live again.
    return space != nullptr && space->live ? space : nullptr;
}

Bitmap* findBitmap(HBITMAP hbm) {
    return state().bitmaps.find(hbm);
}

// Each early return hands back a canvas with valid still false, which the drawing calls turn into
// an error.
Canvas canvasOf(PresentationSpace& space) {
    Canvas canvas;
    if (space.kind == SpaceKind::Memory) {
        Bitmap* bitmap = findBitmap(space.bitmap);
        if (bitmap == nullptr) return canvas;
        // The window stays NULLHANDLE for a memory space, and canvasChanged therefore reports
        // nothing for it.
        canvas.image = &bitmap->pels;
        canvas.valid = true;
        return canvas;
    }
    const WindowHooks& hooks = state().hooks;
    // Without these two hooks a window space has no picture to draw on.
    if (hooks.picture == nullptr || hooks.windowsGone == nullptr) return canvas;
    // The picture lives as long as its window: found again only when some window has gone.
    const unsigned gone = hooks.windowsGone();
    // A picture not found is looked for again on each call; one that was found is kept until the
    // count changes.
    if (space.picture == nullptr || space.windowsGoneAt != gone) {
        space.picture = hooks.picture(space.window);
        space.windowsGoneAt = gone;
    }
    QImage* picture = space.picture;
    // The drawing code reads and writes the pels as QRgb, so a picture of another format is
    // refused. A null one has no pels and passes.
    if (picture == nullptr || (!picture->isNull() && picture->format() != QImage::Format_RGB32))
        return canvas;
    canvas.image = picture;
    canvas.window = space.window;
    canvas.valid = true;
    return canvas;
}

void canvasChanged(const Canvas& canvas, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
    // Empty rectangles are dropped here, so the hook sees only real changes.
    if (canvas.window == NULLHANDLE || xLeft >= xRight || yBottom >= yTop) return;
    const WindowHooks& hooks = state().hooks;
    if (hooks.changed != nullptr) hooks.changed(canvas.window, xLeft, yBottom, xRight, yTop);
}

bool colourValue(LONG index, QRgb* value) {
    // The default colour table: index 0 is the white background, 7 the black neutral colour.
    static constexpr QRgb table[16] = {
        0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000, 0xFFFF00FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFFFF00, 0xFF000000,
        0xFF808080, 0xFF000080, 0xFF800000, 0xFF800080, 0xFF008000, 0xFF008080, 0xFF808000, 0xFFCCCCCC,
    };
    // The named colours are matched before the range test, which refuses every other value outside
    // 0 to 15.
    switch (index) {
        case CLR_DEFAULT:
        case CLR_BLACK:
            *value = 0xFF000000;
            return true;
        case CLR_WHITE:
            *value = 0xFFFFFFFF;
            return true;
        default:
            if (index < 0 || index > 15) return false;
            *value = table[index];
            return true;
    }
}

}  // namespace platform_gpi

namespace platform_test {

void setNextDrawingHandleSerial(uint32_t serial) {
    using namespace platform_gpi;
    // Only the low 28 bits are taken, so the kind in the top 4 bits stays right: serial 5 makes
    // the next device context 0x10000005 and the next bitmap 0x30000005.
    const LHANDLE low = serial & 0x0FFFFFFFu;
    state().deviceContexts.setNext(firstHandle(HandleKind::DeviceContext) - 1 + low);
    state().spaces.setNext(firstHandle(HandleKind::Space) - 1 + low);
    state().bitmaps.setNext(firstHandle(HandleKind::Bitmap) - 1 + low);
}

}  // namespace platform_test

using namespace platform_gpi;

HDC DevOpenDC(HAB, LONG type, PCSZ, LONG, PDEVOPENDATA, HDC) {
    if (type != OD_MEMORY) {
        TRACE_ONCE("DevOpenDC: only memory device contexts are supported\n");
        return NULLHANDLE;
    }
    return state().deviceContexts.add(DeviceContext{});
}

HMF DevCloseDC(HDC hdc) {
    DeviceContext* dc = findDeviceContext(hdc);
    if (dc == nullptr) return 0;
    // A space still associated keeps its bitmap and goes on drawing on it.
    if (PresentationSpace* space = findSpace(dc->associated)) space->deviceContext = NULLHANDLE;
    state().deviceContexts.erase(hdc);
    return 1;
}

HPS GpiCreatePS(HAB, HDC hdc, PSIZEL, ULONG options) {
    constexpr ULONG unitMask = 0x00FC;
    if ((options & unitMask) != PU_PELS) {
        TRACE_ONCE("GpiCreatePS: only pel units are supported\n");
        return NULLHANDLE;
    }
    // Only traced: the space is associated below whether or not the option was given.
    if ((options & GPIA_ASSOC) == 0) {
        TRACE_ONCE("GpiCreatePS: a presentation space is always associated with its context\n");
    }
    DeviceContext* dc = findDeviceContext(hdc);
    // A context serves one space at a time; the current one must be destroyed before another can
    // be made.
    if (dc == nullptr || dc->associated != NULLHANDLE) return NULLHANDLE;
    PresentationSpace space;
    space.kind = SpaceKind::Memory;
    space.deviceContext = hdc;
    const HPS hps = state().spaces.add(std::move(space));
    // The context is marked only after the space has its handle, so a failed add leaves it free
    // for another try.
    if (hps == NULLHANDLE) return NULLHANDLE;
    dc->associated = hps;
    return hps;
}

BOOL GpiDestroyPS(HPS hps) {
    PresentationSpace* space = findSpace(hps);
    // Window spaces are refused here, as they are released into the pool instead.
    if (space == nullptr || space->kind != SpaceKind::Memory) return FALSE;
    // Both links back to the space are cleared before it is erased: the bitmap can then be
    // selected elsewhere or deleted, and the context can take a new space.
    if (Bitmap* bitmap = findBitmap(space->bitmap)) bitmap->selectedIn = NULLHANDLE;
    if (DeviceContext* dc = findDeviceContext(space->deviceContext)) dc->associated = NULLHANDLE;
    state().spaces.erase(hps);
    return TRUE;
}
