// SPDX-License-Identifier: MIT
// What a zoomed or full-screen client shows on the (offscreen) screen: the backing store Qt
// flushes, into which the client's changed rectangles are copied with each pel repeated. Changes at
// the picture's edges and corners, at odd places and sizes, must show exactly the picture blown up,
// black around it in full screen. Each ctest entry gives another screen (configfile).
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QMainWindow>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpi.h"
#include "platform/win.h"
#include "tests/platform/gpi_fixture.h"
#include "tests/platform/shown_pels.h"
#include "tests/support/test_window.h"

using namespace gpi_test;
using namespace shown_pels;

namespace {

// A changed rectangle in PM coordinates (lower left, upper right exclusive); negative sizes count
// from the right or top edge.
struct Change {
    LONG x, y, width, height;
};

// Along the right edge, the bottom row, both far corners, a pel at the top left, odd sizes at odd
// places, and the whole picture.
const Change changes[] = {
    {clientWidth - 1, 0, 1, clientHeight},
    {0, 0, clientWidth, 1},
    {clientWidth - 7, 0, 7, 5},
    {clientWidth - 3, clientHeight - 2, 3, 2},
    {0, clientHeight - 1, 1, 1},
    {101, 57, 13, 9},
    {0, 200, 5, 3},
    {clientWidth - 37, 100, 37, 3},
    {211, clientHeight - 11, 209, 11},
    {0, 0, clientWidth, clientHeight},
};

class ZoomedStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.open(app_, &paintingProc));
        window_.pump();
        // The frame around a client of the game's size.
        RECTL rect{0, 0, clientWidth, clientHeight};
        ASSERT_TRUE(WinCalcFrameRect(window_.frame(), &rect, FALSE));
        ASSERT_TRUE(WinSetWindowPos(window_.frame(), NULLHANDLE, 0, 0, rect.xRight - rect.xLeft,
                                    rect.yTop - rect.yBottom, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE));
        window_.pump();
        ASSERT_EQ(window_.picture().size(), QSize(clientWidth, clientHeight));
    }
    void TearDown() override { window_.close(); }

    // Blits a rectangle of fresh random pels onto the window.
    void change(const Change& c, uint32_t seed) {
        MemorySpace memory(c.width, c.height);
        Rows rows(c.width, c.height);
        rows.randomise(seed);
        memory.write(rows);
        const HPS window = WinGetPS(window_.client());
        ASSERT_NE(window, NULLHANDLE);
        POINTL points[3] = {{c.x, c.y}, {c.x + c.width, c.y + c.height}, {0, 0}};
        ASSERT_EQ(GpiBitBlt(window, memory.ps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
        ASSERT_TRUE(WinReleasePS(window));
    }

    // The client's part of the frame's backing store, as the screen shows it.
    QImage shown() const {
        QMainWindow* frame = window_.frameWidget();
        QWidget* client = window_.clientWidget();
        if (frame == nullptr || client == nullptr || frame->backingStore() == nullptr) return {};
        QPaintDevice* device = frame->backingStore()->paintDevice();
        if (device == nullptr || device->devType() != QInternal::Image) return {};
        const QImage& store = *static_cast<QImage*>(device);
        const QRect area(client->mapTo(frame, QPoint(0, 0)), client->size());
        if (!store.rect().contains(area)) return {};
        return store.copy(area).convertToFormat(QImage::Format_RGB32);
    }

    // The picture at factor with its top left corner at offset in black of the widget's size.
    QImage expected(QSize widget, int factor, QPoint offset) const {
        QImage whole(widget, QImage::Format_RGB32);
        whole.fill(0xFF000000u);
        const QImage scaled = blockScaled(window_.picture(), factor);
        for (int y = 0; y < scaled.height(); ++y) {
            std::memcpy(whole.scanLine(y + offset.y()) + offset.x() * 4, scaled.constScanLine(y),
                        static_cast<size_t>(scaled.width()) * 4);
        }
        return whole;
    }

    // Every change, one dispatch pump after another, shows the picture as it is now.
    void checkEachChange(int factor, QPoint offset) {
        uint32_t seed = 1;
        for (const Change& c : changes) {
            SCOPED_TRACE("change at " + std::to_string(c.x) + ", " + std::to_string(c.y) + " of " +
                         std::to_string(c.width) + " x " + std::to_string(c.height));
            change(c, seed++);
            window_.pump();
            const QImage screen = shown();
            ASSERT_FALSE(screen.isNull()) << "a plain image backing store, which the client copies into";
            const Difference d = compare(expected(screen.size(), factor, offset), screen);
            EXPECT_EQ(d.count, 0) << describe(d);
        }
        exposeEdges(factor, offset);
    }

    // Repaints that Qt asks for by itself (an expose) need not follow the blocks: each starts and
    // ends inside a block or reaches into the border. The store is spoilt there first, so each must
    // be painted again pel for pel.
    void exposeEdges(int factor, QPoint offset) {
        QWidget* client = window_.clientWidget();
        const QPoint topLeft = offset, bottomRight = offset + QPoint(clientWidth, clientHeight) * factor;
        const QRect exposes[] = {
            QRect(topLeft + QPoint(1, 1), QSize(1, 1)),
            QRect(topLeft + QPoint(factor * 7 + 1, factor * 3 + 1), QSize(factor * 5 + 1, 2)),
            QRect(QPoint(bottomRight.x() - 2, topLeft.y() + 3), QSize(5, 7)),
            QRect(QPoint(bottomRight.x() - 4, topLeft.y() + 20), QSize(5, 3)),
            QRect(QPoint(topLeft.x() + 5, bottomRight.y() - 1), QSize(9, 4)),
            QRect(bottomRight - QPoint(3, 2), QSize(6, 6)),
            QRect(topLeft + QPoint(factor * 3 + 1, factor * 2), QSize(factor * 40 + 1, 3)),
            QRect(QPoint(bottomRight.x() - factor * 30 - 1, topLeft.y() + 7), QSize(factor * 30 + 5, 2)),
            QRect(topLeft - QPoint(2, 2), QSize(5, 5)),
        };
        for (const QRect& expose : exposes) {
            const QRect inside = expose.intersected(client->rect());
            SCOPED_TRACE("expose at " + std::to_string(expose.x()) + ", " + std::to_string(expose.y()) +
                         " of " + std::to_string(expose.width()) + " x " + std::to_string(expose.height()));
            ASSERT_TRUE(spoil(inside));
            client->repaint(inside);
            window_.pump();
            const QImage screen = shown();
            ASSERT_FALSE(screen.isNull());
            const Difference d = compare(expected(screen.size(), factor, offset), screen);
            EXPECT_EQ(d.count, 0) << describe(d);
        }
    }

    // Paints over a rectangle of the client (widget coordinates) in the backing store.
    bool spoil(const QRect& rect) const {
        QMainWindow* frame = window_.frameWidget();
        QWidget* client = window_.clientWidget();
        QPaintDevice* device = frame->backingStore()->paintDevice();
        if (device == nullptr || device->devType() != QInternal::Image) return false;
        auto& store = *static_cast<QImage*>(device);
        const QRect area = rect.translated(client->mapTo(frame, QPoint(0, 0)));
        if (!store.rect().contains(area)) return false;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) store.setPixel(x, y, 0xFF123456u);
        return true;
    }

    AppWindow app_{&paintingProc};
    TestWindow window_;
};

TEST_F(ZoomedStore, EachZoomShowsEveryChangeAsBlocksOfPels) {
    const LONG largest = WinQueryMaxClientZoom(window_.client());
    ASSERT_GE(largest, 2) << "the screen leaves room for a zoom";
    // Up, then down again: a smaller zoom after a larger one.
    std::vector<LONG> zooms;
    for (LONG zoom = 1; zoom <= largest; ++zoom) zooms.push_back(zoom);
    for (LONG zoom = largest - 1; zoom >= 1; --zoom) zooms.push_back(zoom);
    for (LONG zoom : zooms) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        ASSERT_EQ(WinSetClientZoom(window_.client(), zoom), zoom);
        window_.pump();
        ASSERT_EQ(window_.clientWidget()->size(), QSize(clientWidth, clientHeight) * zoom);
        checkEachChange(zoom, QPoint(0, 0));
    }
}

TEST_F(ZoomedStore, FullScreenShowsEveryChangeCentredInBlack) {
    ASSERT_TRUE(WinSetClientFullScreen(window_.client(), TRUE));
    window_.pump();
    const QSize widget = window_.clientWidget()->size();
    const int factor = std::min(widget.width() / clientWidth, widget.height() / clientHeight);
    ASSERT_GE(factor, 2);
    const QPoint offset((widget.width() - clientWidth * factor) / 2,
                        (widget.height() - clientHeight * factor) / 2);
    ASSERT_GT(offset.x() + offset.y(), 0) << "there is a border";
    checkEachChange(factor, offset);

    // Back in the window at its zoom, the same.
    ASSERT_TRUE(WinSetClientFullScreen(window_.client(), FALSE));
    window_.pump();
    checkEachChange(WinQueryClientZoom(window_.client()), QPoint(0, 0));
}

}  // namespace
