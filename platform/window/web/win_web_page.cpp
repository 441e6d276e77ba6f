// SPDX-License-Identifier: MIT
// The window services' calls into the page (web/page/torvan-page.js): the frame's title and menu
// as page elements, the canvas, message boxes, the overlay, full screen, and the wait for the
// page's next event.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "web_window.h"

namespace {

// The body is JavaScript, where a C string arrives as a plain number: its address in the module's
// memory. UTF8ToString copies the text up to its NUL into a JavaScript string, so the pointer has
// to live only for the call.
EM_JS(void, torvan_page_create_frame, (const char* title),
      { Module.torvanPage.createFrame(UTF8ToString(title)); });
EM_JS(void, torvan_page_menu_entry, (int depth, const char* text, int id, int attributes),
      { Module.torvanPage.menuEntry(depth, UTF8ToString(text), id, attributes); });
EM_JS(void, torvan_page_menu_done, (), { Module.torvanPage.menuDone(); });
EM_JS(void, torvan_page_set_title, (const char* title), { Module.torvanPage.setTitle(UTF8ToString(title)); });
EM_JS(void, torvan_page_menu_attributes, (int id, int attributes),
      { Module.torvanPage.menuAttributes(id, attributes); });
EM_JS(void, torvan_page_client_size, (int width, int height),
      { Module.torvanPage.clientSize(width, height); });
// The address serves as a byte index into HEAPU8, four bytes to a pel: 10 by 5 pels take 200
// bytes. subarray makes a view, not a copy, so the page reads the staging buffer itself, which the
// next presentClient overwrites.
EM_JS(void, torvan_page_put_pels, (int left, int top, int width, int height, const void* rgba), {
    Module.torvanPage.putPels(left, top, width, height, HEAPU8.subarray(rgba, rgba + width * height * 4));
});
EM_JS(void, torvan_page_show_box, (const char* text, const char* caption, int style),
      { Module.torvanPage.showBox(UTF8ToString(text), UTF8ToString(caption), style); });
EM_JS(void, torvan_page_close_box, (), { Module.torvanPage.closeBox(); });
// JavaScript receives a 32-bit integer as signed; `>>> 0` makes the mask unsigned again. With the
// top bit alone set, dimmed arrives as -2147483648 and is passed on as 2147483648.
EM_JS(void, torvan_page_overlay,
      (int left, int bottom, int right, int top, const char* text, int table, int highlighted, int dimmed), {
          Module.torvanPage.overlay(left, bottom, right, top, UTF8ToString(text), table != 0, highlighted,
                                    dimmed >>> 0);
      });
EM_JS(int, torvan_page_full_screen, (int on), { return Module.torvanPage.fullScreen(on != 0) ? 1 : 0; });
EM_JS(int, torvan_page_zoom, (), { return Module.torvanPage.zoom(); });
EM_JS(void, torvan_page_first_paint, (), { Module.torvanPage.firstPaint(); });
EM_JS(void, torvan_page_tick, (unsigned count, double milliseconds),
      { Module.torvanPage.tick(count >>> 0, milliseconds); });
EM_JS(void, torvan_page_ticks_done, (), { Module.torvanPage.ticksDone(); });
// Resolves at the page's next event or after ms, whichever comes first.
EM_ASYNC_JS(void, torvan_page_wait, (double ms), { await Module.torvanPage.wait(ms); });

// One buffer kept between calls, so that a repaint of no more pels than before allocates nothing.
// Its contents hold only until the next presentClient.
std::vector<unsigned char>& staging() {
    static std::vector<unsigned char> rgba;
    return rgba;
}

}  // namespace

namespace platform_internal {

void pageCreateFrame(const char* title, ULONG resourceId, bool withMenu) {
    torvan_page_create_frame(title);
    if (!withMenu) return;
    if (const MenuTemplate* menu = programMenuResource(resourceId)) {
        for (int i = 0; i < menu->count; ++i) {
            const MenuTemplateEntry& entry = menu->entries[i];
            // The page's menus have no submenus: such an item and its own items are left out.
            if ((entry.style & MIS_SUBMENU) != 0 || entry.depth > 1) continue;
            // Only depths 0 and 1 get this far, in the order of the template. UTF8ToString needs
            // text to read, so an entry without any is sent as an empty string.
            torvan_page_menu_entry(entry.depth, entry.text != nullptr ? entry.text : "", entry.id,
                                   entry.attributes);
        }
    }
    // Also reached when the menu resource is missing: the page then hears the end of a menu
    // without entries. Only a frame without a menu skips it.
    torvan_page_menu_done();
}

void pageSetTitle(const char* title) {
    torvan_page_set_title(title);
}

void pageMenuAttributes(USHORT id, USHORT attributes) {
    torvan_page_menu_attributes(id, attributes);
}

void pageSetClientSize(int width, int height) {
    torvan_page_client_size(width, height);
}

void presentClient(WindowRecord& client) {
    const int left = client.dirtyLeft, top = client.dirtyTop;
    const int width = client.dirtyRight - left, height = client.dirtyBottom - top;
    // Emptied before the checks below, so a change to a client without a picture is dropped, not
    // kept for later. All zeros gives a width of 0, which is how an unchanged client returns
    // early.
    client.dirtyLeft = client.dirtyRight = client.dirtyTop = client.dirtyBottom = 0;
    if (width <= 0 || height <= 0 || client.picture.isNull()) return;
    std::vector<unsigned char>& rgba = staging();
    // The cast comes first so that the whole product is computed as size_t, not as int.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    unsigned char* to = rgba.data();
    for (int y = top; y < top + height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(client.picture.constScanLine(y)) + left;
        for (int x = 0; x < width; ++x) {
            // A QRgb holds alpha, red, green and blue from the top byte down, while the canvas
            // wants the bytes red, green, blue, alpha. 0x00336699 is written as 33 66 99 FF: the
            // picture's own alpha is ignored and each pel is opaque.
            const QRgb pel = row[x];
            *to++ = static_cast<unsigned char>(pel >> 16);
            *to++ = static_cast<unsigned char>(pel >> 8);
            *to++ = static_cast<unsigned char>(pel);
            *to++ = 0xFF;
        }
    }
    torvan_page_put_pels(left, top, width, height, rgba.data());
}

void pageShowBox(const char* text, const char* caption, ULONG style) {
    torvan_page_show_box(text, caption, static_cast<int>(style));
}

void pageCloseBox() {
    torvan_page_close_box();
}

// A null area is sent as four zeros. The edges keep the order of RECTL, with the bottom before the
// top.
void pageSetOverlay(const RECTL* area, const char* text, bool table, LONG highlighted, ULONG dimmed) {
    const RECTL none{0, 0, 0, 0};
    const RECTL& a = area != nullptr ? *area : none;
    torvan_page_overlay(a.xLeft, a.yBottom, a.xRight, a.yTop, text, table ? 1 : 0, highlighted,
                        static_cast<int>(dimmed));
}

bool pageSetFullScreen(bool on) {
    return torvan_page_full_screen(on ? 1 : 0) != 0;
}

int pageZoom() {
    return torvan_page_zoom();
}

void pageFirstPaint() {
    torvan_page_first_paint();
}

void pageTimerTick(unsigned count, double milliseconds) {
    torvan_page_tick(count, milliseconds);
}

void pageTicksDone() {
    torvan_page_ticks_done();
}

void waitForPage(double maxMs) {
    // What changed is on the canvas before the browser gets its turn.
    if (WindowServices* s = services()) {
        if (WindowRecord* client = windowRecord(s->client)) presentClient(*client);
    }
    // The C++ stack is suspended here while the browser runs, so page events can change the window
    // state before this returns. The client pointer above ends with its block and is not used
    // across the wait.
    torvan_page_wait(maxMs);
}

}  // namespace platform_internal
