// SPDX-License-Identifier: MIT
// A game window in a real offscreen window, run in a temporary folder of its own that holds the
// test's initial.txt, pictures and profile.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/game_window.h"
#include "game/layout.h"
#include "tests/support/test_window.h"

namespace game_test {

// Colours of the test chip sheet (0xRRGGBB as Qt reads them).
constexpr QRgb paddleColour = 0xFFFF0000;
constexpr QRgb blockLife1Colour = 0xFF00FF00;
constexpr QRgb blockLife2Colour = 0xFF0000FF;
constexpr QRgb ballLife2Colour = 0xFFFFFF00;
constexpr QRgb ballLife1Colour = 0xFFFF00FF;
// The opaque parts of the sprites within their cells: the paddle's middle 16 x 16, the ball's
// middle 8 x 8; blocks are opaque all over.
constexpr int paddleInset = 8;
constexpr int ballInset = 4;

// Solid level backgrounds: each level's tint has equal colours A and B (0xBBGGRR).
constexpr std::array<LONG, 5> levelTintColours = {0x203040, 0x402010, 0x104020, 0x305060, 0x605030};
// The same colours as Qt reads a pel (0xAARRGGBB).
QRgb tintAsPel(LONG bbggrr);

// A 24-bit BMP file of the image.
bool writeBmp(const std::string& path, const QImage& image);
// A picture of one colour.
QImage solidPicture(int width, int height, QRgb colour);
// The chip sheet described above.
QImage testChipSheet();

// A surface's picture as Qt keeps it (top row first).
QImage pictureOf(const Surface& surface);

// The settings a test writes; pictures are names in the test folder, absent unless written.
struct Settings {
    std::string profile;  // empty: profile.ini in the test folder
    std::string title = "title.bmp";
    std::string ending = "ending.bmp";
    std::string chip = "chip.bmp";
    std::array<std::string, 6> intro = {"intro0.bmp", "intro1.bmp", "intro2.bmp",
                                        "intro3.bmp", "intro4.bmp", "intro5.bmp"};
    std::array<std::string, 5> background = {"back0.bmp", "back1.bmp", "back2.bmp", "back3.bmp", "back4.bmp"};
    std::string text() const;
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes initial.txt; by default with the test chip sheet and every other picture missing.
    void writeSettings(const Settings& settings = {});
    void writeSettingsText(const std::string& text);
    void writeChipSheet();
    // Builds the game window (reading initial.txt) and opens it; message boxes are answered OK.
    // With a replay's name the window plays that recording.
    void openGame(const std::string& replay = {});
    // The same, but the window's events are not pumped yet: nothing is painted.
    void openGameUnpumped(const std::string& replay = {});
    void closeGame();
    // Stops the replay's own clock: the test then gives every tick itself.
    void holdReplayClock();
    // Steps the held replay until it finishes or stops; afterStep runs after each step.
    void stepReplayToEnd(const std::function<void()>& afterStep = {});

    // Starts a game and enters level n with the ball parked; the real 40 ms timer is stopped so
    // that the test gives every tick itself.
    void enterLevel(int level);
    // One timer tick, dispatched.
    void tick();
    // Dispatches the queue.
    void pump() { window.pump(); }
    void command(USHORT id);
    // A key press (pumped) and its release (pumped), as a real key gives them.
    void tapKey(int qtKey, const QString& text = {});
    void pressKey(int qtKey, const QString& text = {});
    void releaseKey(int qtKey, const QString& text = {});

    // The window's pel at client coordinates (origin lower left).
    QRgb windowPel(int x, int y) const;
    QImage windowPicture() const { return window.picture(); }
    QImage surfacePicture(const Surface& surface) const { return pictureOf(surface); }
    // Whether every pel of the rectangle (PM coordinates, upper-right exclusive) has the colour.
    static bool allPels(const QImage& picture, int x1, int y1, int x2, int y2, QRgb colour);
    static QRgb pel(const QImage& picture, int x, int y);
    // Whether the rectangle is the same in two pictures of the screen's size.
    static bool sameRect(const QImage& a, const QImage& b, int x1, int y1, int x2, int y2);

    // Picture sets offered to the Options menu by the next openGame (none: the menu has none).
    std::vector<GameWindow::PictureSetChoice> offeredSets;
    int offeredCurrent = -1;

    // Where the test's files go, and its profile.
    std::string folder;
    // The data folder openGame gives the window; empty: the current folder, the test's.
    std::string dataFolder;
    std::string profilePath() const { return folder + "/profile.ini"; }
    // Reads a profile value back through a fresh open of the file; "<none>" when absent.
    std::string profileValue(const char* key) const;
    void writeProfileValue(const char* key, const char* value) const;

    // Places the ball (pels, its centre) with a velocity (units per step).
    void placeBall(int centreX, int centreY, int vx, int vy);
    // Destroys every block but the listed ones.
    void keepOnlyBlocks(std::initializer_list<int> alive);

    // What the game shows of itself, and what a test arranges.
    GameWindow::View view() const { return game->inspect(); }
    Playfield& field() { return GameWindowSetup::playfield(*game); }
    ReplayPlayer& player() { return game->replayPlayer(); }
    void setScore(int score) { GameWindowSetup::setScore(*game, score); }
    void setLevel(int level) { GameWindowSetup::setLevel(*game, level); }

    std::unique_ptr<GameWindow> game;
    TestWindow window;

    // Where the game keeps its recordings in a test.
    std::string replayFolder() const { return folder + "/data/torvan/replays"; }

private:
    std::string previousFolder;
    std::optional<std::string> previousDataHome;
};

// A text as the game draws it: baseline start, colour index, font (the text font unless given).
struct TextAt {
    int x;
    int y;
    LONG colour;
    std::string text;
    int fontHeight = layout::fontHeight;
    int fontWidth = layout::fontWidth;
};

// A filled box from the lower-left corner to the upper-right one, both included.
struct BoxAt {
    int x1;
    int y1;
    int x2;
    int y2;
    LONG colour;
};

using DrawOp = std::variant<TextAt, BoxAt>;

// What the game's drawing services make of a 420 x 416 gradient (colours 0xBBGGRR) with boxes
// and texts drawn over it in order, drawn into a scratch surface of the game's format.
QImage expectedPicture(HAB anchor, LONG colourA, LONG colourB, LONG flags, const std::vector<DrawOp>& ops);
inline QImage expectedPicture(HAB anchor, LONG colourA, LONG colourB, LONG flags,
                              const std::vector<TextAt>& texts) {
    return expectedPicture(anchor, colourA, colourB, flags, std::vector<DrawOp>(texts.begin(), texts.end()));
}
// The same over a solid colour.
inline QImage expectedPicture(HAB anchor, LONG colour, const std::vector<TextAt>& texts) {
    return expectedPicture(anchor, colour, colour, 0, texts);
}

}  // namespace game_test
