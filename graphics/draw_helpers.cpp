// SPDX-License-Identifier: MIT
#include "graphics/draw_helpers.h"

#include <cstring>

#include "platform/win.h"

// Sizes the frame window, sets the text font and draws two-coloured outlines. fitFrameToClient
// centres a client rectangle, lets WinCalcFrameRect grow it by the borders, and only then limits
// it to the screen: a 640 x 480 client on 1024 x 768 starts from (192, 144). The font and outline
// helpers change the presentation space they are given, and later drawing there inherits the font
// and colour.
BOOL fitFrameToClient(HWND frame, LONG clientWidth, LONG clientHeight) {
    const LONG screenW = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenH = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    RECTL rect;
    rect.xLeft = (screenW - clientWidth) / 2;
    rect.yBottom = (screenH - clientHeight) / 2;
    rect.xRight = rect.xLeft + clientWidth;
    rect.yTop = rect.yBottom + clientHeight;
    WinCalcFrameRect(frame, &rect, FALSE);
    if (rect.yBottom < 0) {
        rect.yBottom = 0;
        rect.yTop = screenH;
    }
    if (rect.xLeft < 0) {
        rect.xLeft = 0;
        rect.xRight = screenW;
    }
    return WinSetWindowPos(frame, NULLHANDLE, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                           rect.yTop - rect.yBottom, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
}

BOOL selectFont(HPS ps, const char* face, LONG height, LONG width) {
    constexpr LONG textSet = 1;
    // Kept: no face puts the default font back and drops set 1; height and width are not looked
    // at, as in the old helper.
    if (face == nullptr) {
        // The set must stop being current before it can be deleted.
        GpiSetCharSet(ps, LCID_DEFAULT);
        return GpiDeleteSetId(ps, textSet);
    }
    FATTRS attrs{};
    attrs.usRecordLength = sizeof(FATTRS);
    // The zeroed struct and the spare last byte keep a cut name terminated.
    std::strncpy(attrs.szFacename, face, sizeof(attrs.szFacename) - 1);
    attrs.lMaxBaselineExt = height;
    attrs.lAveCharWidth = width;
    attrs.fsFontUse = FATTR_FONTUSE_NOMIX;
    GpiCreateLogFont(ps, nullptr, textSet, &attrs);
    return GpiSetCharSet(ps, textSet);
}

LONG drawFrameRect(HPS ps, LONG x1, LONG y1, LONG x2, LONG y2, LONG lightColour, LONG darkColour) {
    const LONG left = x1 < x2 ? x1 : x2;
    const LONG bottom = y1 < y2 ? y1 : y2;
    const LONG right = x1 < x2 ? x2 : x1;
    const LONG top = y1 < y2 ? y2 : y1;
    // The line runs up the left edge, along the top, down the right and back along the bottom, so
    // one switch of colour after the top edge is enough.
    POINTL point{left, bottom};
    GpiMove(ps, &point);
    GpiSetColor(ps, darkColour);
    point = {left, top};
    GpiLine(ps, &point);
    point = {right, top};
    GpiLine(ps, &point);
    GpiSetColor(ps, lightColour);
    point = {right, bottom};
    GpiLine(ps, &point);
    point = {left, bottom};
    return GpiLine(ps, &point);
}
