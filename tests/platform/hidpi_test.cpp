// SPDX-License-Identifier: MIT
// The client's picture on a screen with a device pixel ratio (QT_SCALE_FACTOR, set per ctest
// entry): the ratio is a whole number, the asked-for factor rounded, and every pel shows as a
// sharp square block of that many device pixels, with no smoothing.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QByteArray>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gpi.h"
#include "platform/win.h"
#include "tests/platform/gpi_fixture.h"
#include "tests/platform/shown_pels.h"
#include "tests/support/test_window.h"

using namespace gpi_test;
using namespace shown_pels;

namespace {

// The factor asked for, read before the window services start (they may rewrite it).
const QByteArray askedFactor = qgetenv("QT_SCALE_FACTOR");

// The ratio the picture must show at: the asked factor rounded half up, never below 1.
int roundedRatio() {
    bool ok = false;
    const double factor = askedFactor.toDouble(&ok);
    return ok ? std::max(1, qRound(factor)) : 1;
}

class HiDpi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.open(app_, &paintingProc));
        window_.pump();
        sizeClient();
        drawPicture();
        window_.pump();
        picture_ = window_.picture();
        ASSERT_EQ(picture_.size(), QSize(clientWidth, clientHeight));
        ASSERT_EQ(picture_.format(), QImage::Format_RGB32);
    }
    void TearDown() override { window_.close(); }

    // The frame around a client of the game's size, at the screen's corner: the offscreen screen
    // is small in logical units at high ratios and must not clip the frame.
    void sizeClient() {
        RECTL rect{0, 0, clientWidth, clientHeight};
        ASSERT_TRUE(WinCalcFrameRect(window_.frame(), &rect, FALSE));
        ASSERT_TRUE(WinSetWindowPos(window_.frame(), NULLHANDLE, 0, 0, rect.xRight - rect.xLeft,
                                    rect.yTop - rect.yBottom, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE));
        window_.pump();
        RECTL client{};
        ASSERT_TRUE(WinQueryWindowRect(window_.client(), &client));
        ASSERT_EQ(client.xRight - client.xLeft, clientWidth);
        ASSERT_EQ(client.yTop - client.yBottom, clientHeight);
    }

    // Detail that any smoothing would blur: a checkerboard of single pels, 1-pel lines in several
    // colours, text; drawn in memory, shown by one transfer, and a last line straight on the
    // window so a partial update at an odd place is shown too.
    void drawPicture() {
        MemorySpace memory(clientWidth, clientHeight);
        Rows rows(clientWidth, clientHeight);
        for (LONG y = 0; y < clientHeight; ++y) {
            for (LONG x = 0; x < clientWidth; ++x) {
                if ((x + y) % 2 == 0) rows.set(x, y, 0xFF, 0xFF, 0xFF);
            }
        }
        memory.write(rows);
        const HPS ps = memory.ps();
        const LONG colours[] = {CLR_RED, CLR_GREEN, CLR_BLUE, CLR_YELLOW, CLR_CYAN, CLR_PINK};
        LONG at = 7;
        for (LONG colour : colours) {
            ASSERT_TRUE(GpiSetColor(ps, colour));
            POINTL from{0, at}, to{clientWidth - 1, at};
            ASSERT_TRUE(GpiMove(ps, &from));
            ASSERT_EQ(GpiLine(ps, &to), GPI_OK);
            from = {at * 3, 0};
            to = {at * 3, clientHeight - 1};
            ASSERT_TRUE(GpiMove(ps, &from));
            ASSERT_EQ(GpiLine(ps, &to), GPI_OK);
            from = {at, 0};
            to = {at + clientHeight - 1, clientHeight - 1};
            ASSERT_TRUE(GpiMove(ps, &from));
            ASSERT_EQ(GpiLine(ps, &to), GPI_OK);
            at += 61;
        }
        ASSERT_TRUE(GpiSetColor(ps, CLR_DARKBLUE));
        POINTL boxFrom{150, 180}, boxTo{330, 240};
        ASSERT_TRUE(GpiMove(ps, &boxFrom));
        ASSERT_EQ(GpiBox(ps, DRO_FILL, &boxTo, 0, 0), GPI_OK);
        ASSERT_TRUE(GpiSetColor(ps, CLR_WHITE));
        char text[] = "Level 1  Score 000450";
        POINTL baseline{160, 200};
        ASSERT_EQ(GpiCharStringAt(ps, &baseline, static_cast<LONG>(std::strlen(text)), text), GPI_OK);

        const HPS window = WinGetPS(window_.client());
        ASSERT_NE(window, NULLHANDLE);
        POINTL whole[3] = {{0, 0}, {clientWidth, clientHeight}, {0, 0}};
        ASSERT_EQ(GpiBitBlt(window, ps, 3, whole, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
        ASSERT_TRUE(GpiSetColor(window, CLR_DARKRED));
        POINTL from{0, 333}, to{clientWidth - 1, 333};
        ASSERT_TRUE(GpiMove(window, &from));
        ASSERT_EQ(GpiLine(window, &to), GPI_OK);
        ASSERT_TRUE(WinReleasePS(window));
    }

    AppWindow app_{&paintingProc};
    TestWindow window_;
    QImage picture_;
};

TEST_F(HiDpi, TheRatioIsTheAskedFactorRounded) {
    const int ratio = roundedRatio();
    QWidget* client = window_.clientWidget();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->devicePixelRatioF(), ratio) << "QT_SCALE_FACTOR=" << askedFactor.constData();
    const QPixmap grabbed = client->grab();
    EXPECT_EQ(grabbed.devicePixelRatio(), ratio);
    EXPECT_EQ(grabbed.size(), QSize(clientWidth * ratio, clientHeight * ratio));
}

TEST_F(HiDpi, EveryPelIsASharpBlockInAGrab) {
    // Neighbouring pels differ everywhere, so any smoothing changes device pixels.
    ASSERT_NE(picture_.pixel(0, 0), picture_.pixel(1, 0));
    ASSERT_NE(picture_.pixel(0, 0), picture_.pixel(0, 1));
    const int ratio = roundedRatio();
    const QImage grabbed = window_.grab().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grabbed.size(), QSize(clientWidth * ratio, clientHeight * ratio));
    const Difference d = compare(blockScaled(picture_, ratio), grabbed);
    EXPECT_EQ(d.count, 0) << describe(d);
}

TEST_F(HiDpi, EveryPelIsASharpBlockOnTheScreen) {
    // What Qt painted into the window's backing store as the picture changed, rectangle by
    // rectangle: the offscreen screen shows that store.
    const int ratio = roundedRatio();
    QMainWindow* frame = window_.frameWidget();
    QWidget* client = window_.clientWidget();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(frame->backingStore(), nullptr);
    QPaintDevice* device = frame->backingStore()->paintDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->devType(), QInternal::Image);
    const QImage& store = *static_cast<QImage*>(device);
    const QPoint at = client->mapTo(frame, QPoint(0, 0)) * ratio;
    const QRect area(at, QSize(clientWidth * ratio, clientHeight * ratio));
    ASSERT_TRUE(store.rect().contains(area));
    const Difference d =
        compare(blockScaled(picture_, ratio), store.copy(area).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(d.count, 0) << describe(d);
}

}  // namespace
