// SPDX-License-Identifier: MIT
// Presentation spaces on a real client window (offscreen platform): drawing lands in the retained
// picture the window shows, transfers go both ways, painting validates the client.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>

#include "platform/win.h"
#include "tests/platform/gpi_fixture.h"
#include "window_internal.h"

using namespace gpi_test;

namespace {

// What the client does with WM_USER, set by a test.
std::function<void()> onUserMessage;

// Passes everything to the default procedure except WM_USER while a hook is set. The hook gives a
// test a way to run its own code in the middle of a dispatch.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER && onUserMessage) {
        onUserMessage();
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Gives each test its own anchor, queue, frame and client, then lets Qt settle. Tests draw through
// a space of client_ and compare two results: picture() and pel() read the retained picture,
// shown() reads what Qt has painted. GPI counts rows from the bottom and QImage from the top, so
// row y of the one is row height_ - 1 - y of the other.
class WindowSpace : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before WinInitialize, because Qt reads the platform name when the application
        // object is made. The last argument 0 keeps a platform that the environment has already
        // chosen.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, NULLHANDLE);
        queue_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(queue_, NULLHANDLE);
        ASSERT_TRUE(WinRegisterClass(hab_, "gpi test", &clientProc, CS_SIZEREDRAW, 0));
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
        frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "gpi test", "gpi test", 0, NULLHANDLE,
                                    1, &client_);
        ASSERT_NE(client_, NULLHANDLE);
        RECTL rect{};
        ASSERT_TRUE(WinQueryWindowRect(client_, &rect));
        // The rectangle is in the client's own coordinates and starts at (0, 0), so its right and
        // top edges are the width and height.
        width_ = rect.xRight;
        height_ = rect.yTop;
        ASSERT_GT(width_, 32);
        ASSERT_GT(height_, 32);
        settle();
    }
    void TearDown() override {
        // The hook captures locals of the test body by reference, and these are gone by now. It
        // has to be cleared before destroying the window can send further messages.
        onUserMessage = nullptr;
        // Goes in the reverse order of SetUp. googletest also runs this after a failed assertion
        // in SetUp, so each handle is tested in case it was never made.
        if (frame_ != NULLHANDLE) WinDestroyWindow(frame_);
        if (queue_ != NULLHANDLE) WinDestroyMsgQueue(queue_);
        if (hab_ != NULLHANDLE) WinTerminate(hab_);
    }

    // Lets Qt show and paint what is pending; the queue's own messages are dropped.
    void settle() {
        // Repeats because work done in one round, such as a paint, can leave new events for the
        // next.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QMSG message;
            while (WinPeekMsg(hab_, &message, NULLHANDLE, 0, 0, PM_REMOVE)) {
                // A WM_PAINT stays owed until the client is validated, so removing the message is
                // not enough: the peek loop could find it again without end. The begin and end
                // pair settles it.
                if (message.msg == WM_PAINT) {
                    HPS ps = WinBeginPaint(client_, NULLHANDLE, nullptr);
                    WinEndPaint(ps);
                }
            }
        }
    }
    // Dereferences without a check, so call it only while client_ exists.
    const QImage& picture() const { return *platform_internal::clientPicture(client_); }
    // What the window shows on the (offscreen) screen: the backing store Qt painted.
    QImage shown() const {
        auto* frame = qobject_cast<QMainWindow*>(platform_internal::frameWidget(frame_));
        QWidget* clientWidget = frame != nullptr ? frame->centralWidget() : nullptr;
        if (clientWidget == nullptr) return {};
        // The grab covers the whole frame window, so the client's offset in it is needed to cut
        // out the client alone.
        const QPoint at = clientWidget->mapTo(frame, QPoint(0, 0));
        const QPixmap grabbed = QGuiApplication::primaryScreen()->grabWindow(frame->winId());
        // Comparisons use RGB32 on both sides, so that a different pixel format alone cannot make
        // equal pictures differ.
        return grabbed.toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(QRect(at, QSize(width_, height_)));
    }
    // Pel at PM (x, y) of the retained picture.
    QRgb pel(LONG x, LONG y) const { return picture().pixel(x, height_ - 1 - y) | 0xFF000000u; }

    // A handle is NULLHANDLE when there is nothing to destroy. A test that destroys one itself
    // must set it back, or TearDown destroys it a second time.
    HAB hab_ = NULLHANDLE;
    HMQ queue_ = NULLHANDLE;
    HWND frame_ = NULLHANDLE;
    HWND client_ = NULLHANDLE;
    LONG width_ = 0, height_ = 0;
};

TEST_F(WindowSpace, DrawingLandsInThePictureWithRowZeroAtTheBottomAndIsShown) {
    HPS ps = WinGetPS(client_);
    ASSERT_NE(ps, NULLHANDLE);
    // GpiBox includes its far corner, so (width_, height_) lies one pel outside the client and the
    // fill is clipped to the full area.
    POINTL origin{0, 0}, all{width_, height_};
    GpiSetColor(ps, CLR_PALEGRAY);
    GpiMove(ps, &origin);
    ASSERT_EQ(GpiBox(ps, DRO_FILL, &all, 0, 0), GPI_OK);
    // Brings the gray to the screen first. A later change that is not reported then leaves gray
    // behind and fails the last comparison.
    settle();

    GpiSetColor(ps, CLR_RED);
    // With both corners included this fills x 0 to 3 and y 0 to 2, so (3, 2) turns red while (4,
    // 2) and (3, 3) stay gray.
    POINTL corner{3, 2};
    GpiMove(ps, &origin);
    ASSERT_EQ(GpiBox(ps, DRO_FILL, &corner, 0, 0), GPI_OK);
    GpiSetColor(ps, CLR_DARKBLUE);
    // The top row, y = height_ - 1, is picture row height_ - 1 - (height_ - 1) = 0, where pixel
    // (15, 0) is checked below.
    POINTL left{10, height_ - 1}, right{20, height_ - 1};
    GpiMove(ps, &left);
    ASSERT_EQ(GpiLine(ps, &right), GPI_OK);
    FATTRS attrs{};
    attrs.usRecordLength = sizeof attrs;
    std::strcpy(attrs.szFacename, "Tms Rmn");
    attrs.lMaxBaselineExt = 20;
    attrs.lAveCharWidth = 7;
    // The font is stored under local id 1, and GpiSetCharSet selects it by that id, so it has to
    // be created first.
    GpiCreateLogFont(ps, nullptr, 1, &attrs);
    GpiSetCharSet(ps, 1);
    GpiSetColor(ps, CLR_WHITE);
    POINTL baseline{40, 40};
    ASSERT_EQ(GpiCharStringAt(ps, &baseline, 9, "Score 105"), GPI_OK);
    EXPECT_TRUE(WinReleasePS(ps));
    EXPECT_FALSE(WinReleasePS(ps)) << "released already";

    EXPECT_EQ(pel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pel(3, 2), 0xFFFF0000u);
    EXPECT_EQ(pel(4, 2), 0xFFCCCCCCu);
    EXPECT_EQ(pel(3, 3), 0xFFCCCCCCu);
    EXPECT_EQ(picture().pixel(0, height_ - 1) | 0xFF000000u, 0xFFFF0000u)
        << "PM row 0 is the picture's last row";
    EXPECT_EQ(picture().pixel(15, 0) | 0xFF000000u, 0xFF000080u) << "PM top row is the picture's first row";
    // Glyph shapes depend on the font that is found, so only a minimum of pure white pels around
    // the baseline is asked for, not an exact picture.
    int white = 0;
    for (LONG y = 30; y < 60; ++y)
        for (LONG x = 38; x < 120; ++x) white += pel(x, y) == 0xFFFFFFFFu;
    EXPECT_GT(white, 50);

    // Every changed rectangle was reported: once Qt has painted, the screen shows the whole picture.
    settle();
    const QImage screen = shown();
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen, picture().convertToFormat(QImage::Format_RGB32));
}

// Drawing while a message is dispatched reaches the screen when the dispatch ends, and already
// while the procedure runs a loop of its own that lets Qt handle events.
TEST_F(WindowSpace, ChangesMadeInADispatchAreShownByItsEndOrByALoopInside) {
    // The fixed boxes reach y 57 and, when shifted by one, x 50, so a client larger than 60 by 60
    // holds them.
    ASSERT_GT(width_, 60);
    ASSERT_GT(height_, 60);
    // Boxes apart, side by side and overlapping: changed rectangles that stay apart or join.
    const auto drawBoxes = [this](LONG colour, LONG shift) {
        HPS ps = WinGetPS(client_);
        ASSERT_NE(ps, NULLHANDLE);
        GpiSetColor(ps, colour);
        // Right and top edges are exclusive here. The second box ends at x 40 and the third starts
        // at 41, so they touch; the fourth and fifth share x 15 to 19 and y 45 to 49; the last one
        // fills the top right corner.
        const RECTL boxes[] = {{2, 2, 12, 9},   {30, 40, 41, 47}, {41, 40, 50, 47},
                               {5, 30, 20, 50}, {15, 45, 25, 58}, {width_ - 9, height_ - 7, width_, height_}};
        for (const RECTL& box : boxes) {
            // GpiBox includes the far corner, hence the minus one: {2, 2, 12, 9} fills x 2 to 11
            // and y 2 to 8. With shift 1 the corner box passes the right edge by one pel and is
            // clipped.
            POINTL from{box.xLeft + shift, box.yBottom}, to{box.xRight - 1 + shift, box.yTop - 1};
            GpiMove(ps, &from);
            ASSERT_EQ(GpiBox(ps, DRO_FILL, &to, 0, 0), GPI_OK);
        }
        WinReleasePS(ps);
    };
    const auto dispatchUserMessage = [this] {
        ASSERT_TRUE(WinPostMsg(client_, WM_USER, nullptr, nullptr));
        QMSG message;
        // The filter takes just this message, so the hook runs inside the WinDispatchMsg below and
        // other messages stay queued.
        ASSERT_TRUE(WinPeekMsg(hab_, &message, client_, WM_USER, WM_USER, PM_REMOVE));
        WinDispatchMsg(hab_, &message);
    };

    QImage shownInLoop;
    onUserMessage = [&] {
        drawBoxes(CLR_RED, 0);
        // Calls Qt directly instead of settle(), which would also remove queue messages and answer
        // WM_PAINT. Qt's events alone have to bring the boxes to the screen.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        shownInLoop = shown();
    };
    dispatchUserMessage();
    ASSERT_FALSE(shownInLoop.isNull());
    EXPECT_EQ(pel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(shownInLoop, picture().convertToFormat(QImage::Format_RGB32))
        << "the loop inside showed the boxes";

    // This hook runs no loop, so the changes can only be passed on when the dispatch ends. The
    // shift by one makes x 3 the first blue column of the first box, which pel(3, 3) checks.
    onUserMessage = [&] { drawBoxes(CLR_BLUE, 1); };
    dispatchUserMessage();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(pel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(shown(), picture().convertToFormat(QImage::Format_RGB32))
        << "the dispatch's end showed the boxes";
}

TEST_F(WindowSpace, TransfersBetweenMemoryAndWindowAreByteExact) {
    MemorySpace source(width_, height_), back(width_, height_);
    Rows rows(width_, height_);
    rows.randomise(21);
    source.write(rows);
    HPS ps = WinGetPS(client_);
    // Three points are the target's lower left, its upper right and the source's lower left, which
    // copies without stretching.
    POINTL whole[3] = {{0, 0}, {width_, height_}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(ps, source.ps(), 3, whole, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    // Bytes are stored blue, green, red, so they go into qRgb in reverse order.
    const BYTE* bottomLeft = rows.pel(0, 0);
    EXPECT_EQ(pel(0, 0), qRgb(bottomLeft[2], bottomLeft[1], bottomLeft[0]));
    ASSERT_EQ(GpiBitBlt(back.ps(), ps, 3, whole, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(back.read().bytes, rows.bytes);

    // The sprite pair straight onto the window, clipped at its top right corner.
    MemorySpace chip(2, 1);
    // The three values of set() are blue, green and red, as the expected colour below shows.
    Rows sheet(2, 1);
    sheet.set(0, 0, 0x0F, 0xF0, 0x3C);  // mask
    sheet.set(1, 0, 0x05, 0x50, 0x14);  // image
    chip.write(sheet);
    // Asks for 6 by 6 pels from the last one on, of which one lies inside the client. Source x 1
    // is the image pel and x 0 the mask pel.
    POINTL image[3] = {{width_ - 1, height_ - 1}, {width_ + 5, height_ + 5}, {1, 0}};
    POINTL mask[3] = {{width_ - 1, height_ - 1}, {width_ + 5, height_ + 5}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(ps, chip.ps(), 3, image, ROP_SRCPAINT, BBO_IGNORE), GPI_OK);
    ASSERT_EQ(GpiBitBlt(ps, chip.ps(), 3, mask, ROP_SRCAND, BBO_IGNORE), GPI_OK);
    // The window still held the copied rows, so the old colour can be taken from them. For an old
    // red of 0xA1, OR 0x14 gives 0xB5 and AND 0x3C gives 0x34.
    const BYTE* was = rows.pel(width_ - 1, height_ - 1);
    const QRgb expected = qRgb((was[2] | 0x14) & 0x3C, (was[1] | 0x50) & 0xF0, (was[0] | 0x05) & 0x0F);
    EXPECT_EQ(pel(width_ - 1, height_ - 1), expected);
    EXPECT_TRUE(WinReleasePS(ps));
}

TEST_F(WindowSpace, BeginPaintValidatesTheClientAndGivesItsRectangle) {
    WinInvalidateRect(client_, nullptr, FALSE);
    QMSG message;
    // PM_NOREMOVE leaves the message owed, so that it is WinBeginPaint that makes it go away.
    ASSERT_TRUE(WinPeekMsg(hab_, &message, client_, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Starts from -1 so that a zero edge that was never written is noticed.
    RECTL update{-1, -1, -1, -1};
    HPS ps = WinBeginPaint(client_, NULLHANDLE, &update);
    ASSERT_NE(ps, NULLHANDLE);
    EXPECT_EQ(update.xLeft, 0);
    EXPECT_EQ(update.yBottom, 0);
    EXPECT_EQ(update.xRight, width_);
    EXPECT_EQ(update.yTop, height_);
    EXPECT_FALSE(WinPeekMsg(hab_, &message, client_, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "no WM_PAINT owed";
    EXPECT_FALSE(WinReleasePS(ps)) << "a paint space ends with WinEndPaint";
    // Drawing still works, so the refused release above has not ended the space.
    POINTL origin{0, 0}, corner{1, 1};
    GpiMove(ps, &origin);
    EXPECT_EQ(GpiBox(ps, DRO_FILL, &corner, 0, 0), GPI_OK);
    EXPECT_TRUE(WinEndPaint(ps));
    EXPECT_FALSE(WinEndPaint(ps));

    HPS got = WinGetPS(client_);
    EXPECT_FALSE(WinEndPaint(got)) << "a cached space goes back with WinReleasePS";
    EXPECT_TRUE(WinReleasePS(got));
}

TEST_F(WindowSpace, WindowSpacesAreNoMemorySpaces) {
    HPS ps = WinGetPS(client_);
    ASSERT_NE(ps, NULLHANDLE);
    MemorySpace memory(4, 4);
    BYTE bits[64] = {};
    InfoTable table(4, 4, 24);
    EXPECT_EQ(GpiSetBitmap(ps, memory.bitmap()), HBM_ERROR);
    EXPECT_EQ(GpiQueryBitmapBits(ps, 0, 1, bits, &table.info), GPI_ALTERROR);
    // The refused destroy leaves the space alive: the release after it still succeeds.
    EXPECT_FALSE(GpiDestroyPS(ps));
    EXPECT_TRUE(WinReleasePS(ps));
    EXPECT_EQ(WinGetPS(NULLHANDLE), NULLHANDLE);
    EXPECT_EQ(WinGetPS(frame_), NULLHANDLE) << "only client windows have a picture";
    EXPECT_EQ(WinBeginPaint(frame_, NULLHANDLE, nullptr), NULLHANDLE);
}

TEST_F(WindowSpace, SpacesOfAGoneWindowFailHarmlessly) {
    HPS ps = WinGetPS(client_);
    MemorySpace memory(8, 8);
    ASSERT_TRUE(WinDestroyWindow(frame_));
    // The frame is gone, and its client with it; TearDown must not destroy it again.
    frame_ = NULLHANDLE;
    POINTL points[3] = {{0, 0}, {8, 8}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(ps, memory.ps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(memory.ps(), ps, 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR);
    EXPECT_EQ(GpiBox(ps, DRO_FILL, &points[1], 0, 0), GPI_ERROR);
    EXPECT_EQ(GpiCharStringAt(ps, &points[0], 1, "A"), GPI_ERROR);
    EXPECT_EQ(WinGetPS(client_), NULLHANDLE);
    // The space outlives its window as a handle and still has to be given back.
    EXPECT_TRUE(WinReleasePS(ps));

    // Closes the services within the test, clearing each handle for TearDown. The memory space is
    // destroyed at the end of the body, so its clean-up also runs after WinTerminate.
    WinDestroyMsgQueue(queue_);
    queue_ = NULLHANDLE;
    ASSERT_TRUE(WinTerminate(hab_));
    hab_ = NULLHANDLE;
    // Memory spaces outlive the window services.
    POINTL corner{7, 7};
    GpiSetColor(memory.ps(), CLR_WHITE);
    EXPECT_EQ(GpiBox(memory.ps(), DRO_FILL, &corner, 0, 0), GPI_OK);
    EXPECT_EQ(memory.read().bgr(7, 7), 0xFFFFFFu);
}

}  // namespace
