// SPDX-License-Identifier: MIT
// The zoom keys and full screen on the real window services, in an offscreen window on a
// 1400 x 1400 screen (the ctest entry's configfile): room for 3x, not for 4x.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/win.h"
#include "tests/game/game_fixture.h"
#include "tests/platform/shown_pels.h"

namespace game_test {
namespace {

using shown_pels::blockScaled;

// The fixture behind the zoom tests. A test writes profile values first, then calls open(), since
// the stored zoom is taken up at start. After that it compares two views of one client:
// windowPicture(), the game's own 420 x 416 drawing, and grabbed(), the device pels on show. At
// zoom n the second must be the first with each pel blown up to an n x n block.
class ZoomTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The settings file must be there before openGame(), because the game window reads it
        // while it is being constructed.
        writeSettings();
    }
    void open() {
        openGame();
        // The first paint fits the frame.
        ASSERT_TRUE(window.pumpUntil([&] { return window.count(WM_PAINT) >= 1; })) << "never painted";
    }
    // Both halves of the key carry the Ctrl modifier, and the pump lets the resize and repaint
    // happen before the caller looks at sizes or grabs the window.
    void ctrlKey(int qtKey, const QString& text) {
        window.pressKey(qtKey, text, 0, false, Qt::ControlModifier);
        window.releaseKey(qtKey, text, 0, false, Qt::ControlModifier);
        window.pump();
    }
    QSize clientSize() const { return window.clientWidget()->size(); }
    // QImage equality also depends on the pixel format, so the grab is brought to RGB32. It also
    // makes pixel() return opaque values, which the border check in the F11 test relies on.
    QImage grabbed() const { return window.grab().convertToFormat(QImage::Format_RGB32); }
    // What the game is told of its client's size.
    QSize gameClientSize() const {
        RECTL rect{};
        WinQueryWindowRect(window.client(), &rect);
        // Window coordinates here grow upwards, so the height is top minus bottom.
        return QSize(rect.xRight - rect.xLeft, rect.yTop - rect.yBottom);
    }
};

TEST_F(ZoomTest, CtrlKeysStepTheZoomAndEachGrabIsThePictureScaledPelForPel) {
    open();
    command(1);  // the level intro: a picture with gradients and text
    // Taken once at 1x and used as the reference for every step: neither the game's drawing nor
    // the scaled grab may drift from it.
    const QImage picture = windowPicture();
    ASSERT_EQ(grabbed(), picture);
    // 1400 / 420 and 1400 / 416 both give 3 whole times; 4x would need 1680 pels across.
    ASSERT_EQ(WinQueryMaxClientZoom(window.client()), 3);

    struct Step {
        int qtKey;
        const char* text;
        int zoom;
    };
    // From 1x the steps run 2, 3, 3, 2, 1, 1, 2. The third and the sixth push against the upper
    // and lower limit and must change nothing.
    const Step steps[] = {{Qt::Key_Equal, "=", 2}, {Qt::Key_Plus, "+", 3}, {Qt::Key_Equal, "=", 3},
                          {Qt::Key_Minus, "-", 2}, {Qt::Key_0, "0", 1},    {Qt::Key_Minus, "-", 1},
                          {Qt::Key_Plus, "+", 2}};
    for (const Step& step : steps) {
        ctrlKey(step.qtKey, step.text);
        SCOPED_TRACE(step.text);
        EXPECT_EQ(WinQueryClientZoom(window.client()), step.zoom);
        EXPECT_EQ(clientSize(), QSize(420, 416) * step.zoom);
        EXPECT_EQ(gameClientSize(), QSize(420, 416));
        EXPECT_EQ(windowPicture(), picture) << "the game's own picture is untouched";
        EXPECT_TRUE(grabbed() == blockScaled(picture, step.zoom));
        // The profile is read after each step while the game still runs, so the zoom has to be
        // stored at once and not only on closing.
        EXPECT_EQ(profileValue("zoom"), std::to_string(step.zoom));
    }
    // The keys are the window's: none reached the level intro as a key of its own.
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
}

TEST_F(ZoomTest, ThePlainKeysAndTheZoomKeysDuringPlayLeaveTheGameAlone) {
    open();
    enterLevel(0);
    // Kept from before both keys, to show that neither the plain key nor the Ctrl key changed it.
    const int pushLeft = field().pushLeft;
    tapKey(Qt::Key_Equal, "=");
    EXPECT_EQ(WinQueryClientZoom(window.client()), 1);
    ctrlKey(Qt::Key_Equal, "=");
    EXPECT_EQ(WinQueryClientZoom(window.client()), 2);
    EXPECT_EQ(view().phase(), PhasePlaying);
    EXPECT_EQ(field().pushLeft, pushLeft);
    // Play draws at 2x as at 1x.
    tapKey(Qt::Key_Space, " ");
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_TRUE(grabbed() == blockScaled(windowPicture(), 2));
}

struct StartZoomCase {
    const char* label;
    const char* stored;  // null: none
    // The zoom expected after start, once the stored text has been read and clamped to 1..3 on
    // this screen.
    int zoom;
};

class ZoomFromTheProfile : public ZoomTest, public ::testing::WithParamInterface<StartZoomCase> {};

// Text above the limit gives the limit ("9" becomes 3). Zero, a negative number, a word or no
// entry at all gives 1.
TEST_P(ZoomFromTheProfile, IsRestoredAtStartClampedToTheScreen) {
    const StartZoomCase& c = GetParam();
    if (c.stored != nullptr) writeProfileValue("zoom", c.stored);
    open();
    EXPECT_EQ(WinQueryClientZoom(window.client()), c.zoom);
    EXPECT_EQ(clientSize(), QSize(420, 416) * c.zoom);
    EXPECT_EQ(gameClientSize(), QSize(420, 416));
    // The zoomed frame lies on the screen.
    const QRect frame = window.frameWidget()->frameGeometry();
    EXPECT_GE(frame.left(), 0);
    EXPECT_GE(frame.top(), 0);
    // QRect::right() is left + width - 1, so the last pel of a 1400 pel screen is 1399, not 1400.
    // The same holds for bottom().
    EXPECT_LE(frame.right(), 1399);
    EXPECT_LE(frame.bottom(), 1399);
    EXPECT_TRUE(grabbed() == blockScaled(windowPicture(), c.zoom));
}

INSTANTIATE_TEST_SUITE_P(Values, ZoomFromTheProfile,
                         ::testing::Values(StartZoomCase{"None", nullptr, 1}, StartZoomCase{"Two", "2", 2},
                                           StartZoomCase{"Three", "3", 3}, StartZoomCase{"TooLarge", "9", 3},
                                           StartZoomCase{"Zero", "0", 1}, StartZoomCase{"Negative", "-2", 1},
                                           StartZoomCase{"NotANumber", "big", 1}),
                         [](const auto& test) { return std::string(test.param.label); });

class ClicksAtAZoom : public ZoomTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClicksAtAZoom, PickTheCellsTheSameClicksAt1xPick) {
    const int zoom = GetParam();
    writeProfileValue("zoom", std::to_string(zoom).c_str());
    open();
    ASSERT_EQ(WinQueryClientZoom(window.client()), zoom);
    // The name entry: a score above the stored floor, then a lost ball.
    enterLevel(0);
    // The score has to be in place before the tick that loses the ball, since that tick decides
    // whether the name entry opens.
    setScore(500);
    placeBall(200, 9, 0, -512);
    field().ball.life = 1;
    tick();
    ASSERT_TRUE(view().nameEntryActive());
    // Pels in the cells C (column 2, row 0) and Q (column 4, row 1), each near a cell's edge.
    const int pels[][2] = {{16 + 2 * 32 + 31, 400 - 1}, {16 + 4 * 32, 400 - 32 - 31}};
    for (const auto& p : pels) {
        // The last device pel of the pel's block, where flooring matters most.
        const int x = p[0] * zoom + zoom - 1, y = p[1] * zoom + zoom - 1;
        window.moveMouse(x, y);
        pump();
        window.click(x, y);
        pump();
    }
    EXPECT_EQ(std::string(view().nameEntry().nameBuffer.get()), "CQ");
}

INSTANTIATE_TEST_SUITE_P(Zooms, ClicksAtAZoom, ::testing::Values(1, 2, 3));

TEST_F(ZoomTest, F11FillsTheScreenWithBlackBordersAndComesBackToTheWindow) {
    // Starting at 2x keeps the window's zoom apart from both the default 1x and the 3x used in
    // full screen, so a wrong value on return shows.
    writeProfileValue("zoom", "2");
    open();
    command(1);
    const QImage picture = windowPicture();
    QMainWindow* frame = window.frameWidget();
    const QPoint position = frame->pos();
    const QSize size = frame->size();

    tapKey(Qt::Key_F11);
    // The new size arrives through events, so the test pumps until it differs instead of checking
    // straight after the key.
    ASSERT_TRUE(window.pumpUntil([&] { return frame->size() != size; }))
        << "the frame never filled the screen";
    ASSERT_TRUE(WinQueryClientFullScreen(window.client()));
    EXPECT_EQ(gameClientSize(), QSize(420, 416));
    const QImage shown = grabbed();
    // Whole-number division gives the largest factor that fits both ways, whatever the window's
    // own zoom is.
    const int factor = std::min(shown.width() / 420, shown.height() / 416);
    EXPECT_EQ(factor, 3);
    const QRect inside((shown.width() - 420 * factor) / 2, (shown.height() - 416 * factor) / 2, 420 * factor,
                       416 * factor);
    EXPECT_TRUE(shown.copy(inside) == blockScaled(picture, factor));
    // The wrong pels are counted and checked once, so a bad border gives one failure with a number
    // rather than one per pel.
    int notBlack = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!inside.contains(x, y) && shown.pixel(x, y) != 0xFF000000) ++notBlack;
    EXPECT_EQ(notBlack, 0);
    // Without this, a picture filling the whole grab would pass the border check with no pel
    // examined.
    EXPECT_GT(shown.width() * shown.height(), inside.width() * inside.height()) << "there are borders";

    tapKey(Qt::Key_F11);
    EXPECT_TRUE(window.pumpUntil([&] { return frame->size() == size && frame->pos() == position; }))
        << "the frame never came back";
    EXPECT_FALSE(WinQueryClientFullScreen(window.client()));
    EXPECT_EQ(frame->pos(), position);
    EXPECT_EQ(frame->size(), size);
    // Full screen showed 3x, but the window's own zoom must still be 2.
    EXPECT_EQ(WinQueryClientZoom(window.client()), 2);
    EXPECT_TRUE(grabbed() == blockScaled(picture, 2));
}

// Every file of a folder (and the profile) with its bytes and its time.
struct FileState {
    std::string bytes;
    std::filesystem::file_time_type time;
    // Comparing the time as well as the bytes catches a file rewritten with the same contents.
    bool operator==(const FileState&) const = default;
};

// The map is keyed by path, so comparing two results also shows files added or removed. Each path
// given must exist, as last_write_time throws otherwise.
std::map<std::string, FileState> filesOf(const std::vector<std::string>& paths) {
    std::map<std::string, FileState> files;
    auto add = [&files](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        files[path.string()] = {
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            std::filesystem::last_write_time(path)};
    };
    for (const std::string& path : paths) {
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) add(entry.path());
        } else {
            add(path);
        }
    }
    return files;
}

TEST_F(ZoomTest, AReplayOfAGameThatUsedEveryKeyWritesNothingAndOnlyTheWatchersZoomActs) {
    writeProfileValue("sound", "0");
    open();
    tapKey(Qt::Key_Return);
    // Return is pressed but not released here, so it is still down when R restarts the game.
    pressKey(Qt::Key_Return);
    ASSERT_EQ(view().phase(), PhasePlaying);
    // With the window's timer stopped, the game advances by the test's own tick() calls.
    WinStopTimer(window.anchor(), window.client(), 1);
    // Restart first: the recording starts again with the new game.
    tapKey(Qt::Key_R, "r");
    // The new recording therefore holds a release of Return whose press came before it began.
    releaseKey(Qt::Key_Return);
    struct Key {
        int qtKey;
        const char* text;
        bool ctrl;
    } keys[] = {
        {Qt::Key_Home, "", false},   {Qt::Key_Space, " ", false},  {Qt::Key_Left, "", false},
        {Qt::Key_Right, "", false},  {Qt::Key_Up, "", false},      {Qt::Key_Down, "", false},
        {Qt::Key_Comma, ",", false}, {Qt::Key_Period, ".", false}, {Qt::Key_H, "h", false},
        {Qt::Key_L, "l", false},     {Qt::Key_A, "a", false},      {Qt::Key_K, "k", false},
        {Qt::Key_Z, "z", false},     {Qt::Key_J, "j", false},      {Qt::Key_Return, "\r", false},
        {Qt::Key_S, "s", false},     {Qt::Key_P, "p", false},      {Qt::Key_P, "P", false},
        {Qt::Key_Equal, "=", true},  {Qt::Key_Plus, "+", true},    {Qt::Key_Minus, "-", true},
        {Qt::Key_0, "0", true},      {Qt::Key_F11, "", false},     {Qt::Key_Equal, "=", true},
    };
    // The zoom keys go 2, 3, 2, 1, then F11, then 2 again in full screen. The recorded game thus
    // ends at 2x and full screen, both unlike the state the replay starts in.
    for (const Key& key : keys) {
        if (key.ctrl) {
            ctrlKey(key.qtKey, key.text);
        } else {
            tapKey(key.qtKey, key.text);
        }
        for (int i = 0; i < 3; ++i) tick();
    }
    for (USHORT id : {7, 8, 5, 31, 32, 33}) {
        command(id);
        tick();
    }
    window.click(200, 200);
    tick();
    // None of the keys, commands or clicks may have ended the game, or the recording would stop
    // short of them.
    ASSERT_EQ(view().phase(), PhasePlaying);
    tapKey(Qt::Key_Escape);
    ASSERT_EQ(view().phase(), PhaseEnding);
    ASSERT_EQ(WinQueryClientZoom(window.client()), 2);
    ASSERT_TRUE(WinQueryClientFullScreen(window.client()));
    closeGame();
    ASSERT_EQ(profileValue("zoom"), "2");
    // Set back by hand; the replay must neither use nor store the recorded zoom.
    writeProfileValue("zoom", "1");
    // Taken after the zoom is set back, because that write changes the profile too.
    const auto before = filesOf({profilePath(), replayFolder()});
    // Makes sure the recording is among the files compared and is there to be opened.
    ASSERT_EQ(before.count(replayFolder() + "/last.tvr"), 1u);

    openGame("last");
    window.pump(30);
    holdReplayClock();
    stepReplayToEnd();
    EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
    EXPECT_EQ(view().phase(), PhaseEnding);
    // Had one recorded zoom key or F11 acted, the window would not be at 1x and out of full
    // screen.
    EXPECT_EQ(WinQueryClientZoom(window.client()), 1);
    EXPECT_FALSE(WinQueryClientFullScreen(window.client()));
    // The watcher's own keys act.
    ctrlKey(Qt::Key_Equal, "=");
    EXPECT_EQ(WinQueryClientZoom(window.client()), 2);
    tapKey(Qt::Key_F11);
    EXPECT_TRUE(WinQueryClientFullScreen(window.client()));
    tapKey(Qt::Key_F11);
    ctrlKey(Qt::Key_0, "0");
    EXPECT_EQ(WinQueryClientZoom(window.client()), 1);
    closeGame();
    // The watcher went to 2x and back to 1x, so the value alone would prove little; the unchanged
    // file time shows that nothing was stored on the way.
    EXPECT_TRUE(filesOf({profilePath(), replayFolder()}) == before);
    EXPECT_EQ(profileValue("zoom"), "1");
}

}  // namespace
}  // namespace game_test
