// SPDX-License-Identifier: MIT
#include "tests/game/game_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "graphics/draw_helpers.h"
#include "graphics/effects.h"
#include "platform/gpi.h"
#include "platform/prf.h"
#include "platform/win.h"
#include "sound_test.h"
#include "test_observer.h"

namespace game_test {

namespace {

// The window procedure is a plain function with no object behind it, so it finds its game here.
// openGameUnpumped sets the pointer before the window opens and closeGame clears it after the
// window has closed. One game can be open at a time.
GameWindow* currentGame = nullptr;

// With no game set, messages get the default handling, so one that arrives outside a game's
// lifetime never reaches a destroyed object.
MRESULT gameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (currentGame == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return currentGame->dispatch(hwnd, msg, mp1, mp2);
}

// Low byte first, as BMP fields are stored: 0x1234 goes out as 0x34, 0x12.
void put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& out, unsigned value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

// The LONG holds blue in its highest used byte and red in its lowest, the reverse of a QRgb:
// 0x773322 becomes red 0x22, green 0x33, blue 0x77, with full alpha.
QRgb tintAsPel(LONG bbggrr) {
    const int blue = (bbggrr >> 16) & 0xFF;
    const int green = (bbggrr >> 8) & 0xFF;
    const int red = bbggrr & 0xFF;
    return qRgb(red, green, blue);
}

// Writes an uncompressed 24-bit BMP by hand: a 14-byte file header, a 40-byte info header, no
// palette, then the rows.
bool writeBmp(const std::string& path, const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 +
    // 3) / 4 * 4 = 16. The 192-pel chip sheet needs 576 and gets no padding.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + rowBytes * height);
    put32(out, 0);
    put32(out, 14 + 40);
    put32(out, 40);
    put32(out, width);
    put32(out, height);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, rowBytes * height);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // The height in the header is positive, which means the bottom row comes first; each pel is
    // stored blue, green, red.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const QRgb colour = image.pixel(x, row);
            out.push_back(qBlue(colour));
            out.push_back(qGreen(colour));
            out.push_back(qRed(colour));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

QImage solidPicture(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage testChipSheet() {
    // Cells in chip coordinates (origin lower left); QImage rows run from the top.
    QImage sheet(192, 32, QImage::Format_RGB32);
    sheet.fill(0xFFFFFFFF);
    // Ranges are half open, and 31 - y turns a chip row into a QImage row: y = 0 is the sheet's
    // last row.
    auto fill = [&sheet](int x1, int x2, int y1, int y2, QRgb colour) {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) sheet.setPixel(x, 31 - y, colour);
    };
    // A sprite: its mask cell white around the opaque part, its image cell black around it.
    auto sprite = [&fill](int x, int y, int w, int h, int inset, QRgb colour) {
        // The backgrounds of both cells go first, since the coloured part is drawn over them. With
        // an inset of 0 the colour covers both cells entirely.
        fill(x, x + w, y, y + h, 0xFFFFFFFF);
        fill(x + 32, x + 32 + w, y, y + h, 0xFF000000);
        fill(x + inset, x + w - inset, y + inset, y + h - inset, colour);
        fill(x + 32 + inset, x + 32 + w - inset, y + inset, y + h - inset, colour);
    };
    sprite(0, 0, 32, 32, paddleInset, paddleColour);
    sprite(64, 16, 32, 16, 0, blockLife1Colour);
    sprite(64, 0, 32, 16, 0, blockLife2Colour);
    // The two ball cells sit side by side with their images 32 pels to the right.
    fill(160, 192, 16, 32, 0xFF000000);
    // Mask cells take x 128 to 160 and image cells 160 to 192, upper half only. The life-2 ball is
    // the left one of each pair, the life-1 ball the right one.
    fill(128, 160, 16, 32, 0xFFFFFFFF);
    fill(128 + ballInset, 144 - ballInset, 16 + ballInset, 32 - ballInset, ballLife2Colour);
    fill(160 + ballInset, 176 - ballInset, 16 + ballInset, 32 - ballInset, ballLife2Colour);
    fill(144 + ballInset, 160 - ballInset, 16 + ballInset, 32 - ballInset, ballLife1Colour);
    fill(176 + ballInset, 192 - ballInset, 16 + ballInset, 32 - ballInset, ballLife1Colour);
    return sheet;
}

// Values are told apart by position alone: four names, five pairs of intro and background, a sixth
// intro without a background, then one line for each tint. The order here must match what the game
// reads.
std::string Settings::text() const {
    std::ostringstream out;
    out << profile << " " << title << " " << ending << " " << chip << "\n";
    for (int i = 0; i < 5; ++i) out << intro[i] << " " << background[i] << "\n";
    out << intro[5] << "\n";
    // Each tint is written as both colours of its line, so 0xcccccc gives "0xcccccc 0xcccccc 0".
    for (LONG colour : levelTintColours) {
        char line[64];
        std::snprintf(line, sizeof line, "0x%06x 0x%06x 0\n", static_cast<unsigned>(colour),
                      static_cast<unsigned>(colour));
        out << line;
    }
    return out.str();
}

// Gives each test its own temporary folder as current directory and data home. A derived SetUp
// must call this before it writes settings or opens a game, because those paths start from folder.
void GameTest::SetUp() {
    char pattern[] = "/tmp/torvan-game-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    previousFolder = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    // Recordings of the test's games stay in its folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    // The optional keeps an unset variable apart from an empty one, so TearDown can put back
    // either state.
    previousDataHome = data != nullptr ? std::optional<std::string>(data) : std::nullopt;
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    platform_test::clearRequestedTones();
}

// The game is closed first, while its folder and data home still stand, and the process leaves the
// folder before it is removed.
void GameTest::TearDown() {
    closeGame();
    std::filesystem::current_path(previousFolder);
    if (previousDataHome) {
        setenv("XDG_DATA_HOME", previousDataHome->c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Works on a copy so that an empty profile name can become the test folder's own; a name the test
// has set is kept. The chip sheet is written only under the name "chip.bmp", so a test that names
// another must supply it.
void GameTest::writeSettings(const Settings& settings) {
    Settings withProfile = settings;
    if (withProfile.profile.empty()) withProfile.profile = profilePath();
    writeSettingsText(withProfile.text());
    if (settings.chip == "chip.bmp") writeChipSheet();
}

void GameTest::writeSettingsText(const std::string& text) {
    std::ofstream file(folder + "/initial.txt", std::ios::binary);
    file << text;
}

void GameTest::writeChipSheet() {
    ASSERT_TRUE(writeBmp(folder + "/chip.bmp", testChipSheet()));
}

void GameTest::openGame(const std::string& replay) {
    openGameUnpumped(replay);
    window.pump();
}

// Opens the game but leaves its queued messages waiting, for tests that act before these are
// handled. An open game is closed first, so a test may call this again after changing the
// settings.
void GameTest::openGameUnpumped(const std::string& replay) {
    std::string error;
    closeGame();
    game = std::make_unique<GameWindow>(gameWindowProc, dataFolder);
    // Must come before window.open, or messages sent while the window is created would get the
    // default handling instead of reaching the game.
    currentGame = game.get();
    if (!offeredSets.empty()) game->offerPictureSets(offeredSets, offeredCurrent);
    if (!replay.empty()) {
        ASSERT_TRUE(player().load(replay, &error)) << error;
    }
    window.answerBoxes(MBID_OK);
    ASSERT_TRUE(window.open(*game, gameWindowProc));
}

// The window goes first, with the game and currentGame still in place, so messages sent during the
// close can still be dispatched. Also works with no game open, as on the first call from
// openGameUnpumped.
void GameTest::closeGame() {
    window.close();
    game.reset();
    currentGame = nullptr;
}

// Stops the replay's own timer, so that a test can drive the player through stepReplayToEnd.
void GameTest::holdReplayClock() {
    WinStopTimer(window.anchor(), window.client(), ReplayPlayer::clockTimerId);
}

// afterStep runs between the step and the pump, so it sees the state before messages the step
// posted are handled. It may be empty. A player that is not playing makes this return at once.
void GameTest::stepReplayToEnd(const std::function<void()>& afterStep) {
    while (player().state() == ReplayPlayer::State::Playing) {
        player().step();
        if (afterStep) afterStep();
        pump();
    }
}

// Starts a new game, swaps in the wanted level while the intro is up, then leaves the intro with
// the ball not yet launched.
void GameTest::enterLevel(int level) {
    command(1);
    // This is the timer whose message tick() posts by hand; left running, it would add ticks the
    // test did not ask for.
    WinStopTimer(window.anchor(), window.client(), 1);
    setLevel(level);
    // Enter's press alone: its release would already launch the ball.
    window.post(WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_SCANCODE, 1, 0x84), MPFROM2SHORT(0, VK_NEWLINE));
    pump();
    // A fatal assertion leaves only this helper, so the calling test goes on after a failure here.
    ASSERT_EQ(view().phase(), PhasePlaying);
    ASSERT_EQ(field().levelNumber, level);
}

void GameTest::tick() {
    window.post(WM_TIMER, MPFROMSHORT(1), nullptr);
    window.pump();
}

void GameTest::command(USHORT id) {
    window.post(WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    window.pump();
}

// Press and release are pumped separately, so the game has dealt with the press before the release
// is sent.
void GameTest::tapKey(int qtKey, const QString& text) {
    pressKey(qtKey, text);
    releaseKey(qtKey, text);
}

void GameTest::pressKey(int qtKey, const QString& text) {
    window.pressKey(qtKey, text);
    window.pump();
}

void GameTest::releaseKey(int qtKey, const QString& text) {
    window.releaseKey(qtKey, text);
    window.pump();
}

QRgb GameTest::windowPel(int x, int y) const {
    return pel(window.picture(), x, y);
}

// Copies the surface's bitmap into a QImage. A surface that yields no size gives a null image.
QImage pictureOf(const Surface& surface) {
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    // Selecting no bitmap returns the handle of the current one; it is selected again at once,
    // because the bits are later read through the presentation space.
    HBITMAP selected = GpiSetBitmap(surface.presentationSpace, NULLHANDLE);
    GpiSetBitmap(surface.presentationSpace, selected);
    GpiQueryBitmapInfoHeader(selected, &header);
    const int width = static_cast<int>(header.cx);
    const int height = static_cast<int>(header.cy);
    if (width <= 0 || height <= 0) return {};
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<BYTE> rows(static_cast<size_t>(rowBytes) * height);
    BITMAPINFO2 info{};
    info.cbFix = sizeof(BITMAPINFOHEADER2);
    info.cx = header.cx;
    info.cy = header.cy;
    info.cPlanes = 1;
    info.cBitCount = 24;
    GpiQueryBitmapBits(surface.presentationSpace, 0, height, rows.data(), &info);
    QImage image(width, height, QImage::Format_RGB32);
    // Rows arrive bottom first, so row 0 becomes the image's last row, and the bytes of a pel are
    // in blue, green, red order.
    for (int row = 0; row < height; ++row) {
        const BYTE* in = rows.data() + static_cast<size_t>(row) * rowBytes;
        for (int x = 0; x < width; ++x)
            image.setPixel(x, height - 1 - row, qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]));
    }
    return image;
}

// Counts y upwards from the bottom row, as the window does, while QImage counts from the top. The
// point must lie inside the picture. Alpha is forced to full so that colours compare by their
// visible part.
QRgb GameTest::pel(const QImage& picture, int x, int y) {
    return picture.pixel(x, picture.height() - 1 - y) | 0xFF000000;
}

// The upper bounds are exclusive, and an empty rectangle counts as matching. The colour may be
// given without alpha.
bool GameTest::allPels(const QImage& picture, int x1, int y1, int x2, int y2, QRgb colour) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (pel(picture, x, y) != (colour | 0xFF000000)) return false;
    return true;
}

bool GameTest::sameRect(const QImage& a, const QImage& b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (pel(a, x, y) != pel(b, x, y)) return false;
    return true;
}

std::string GameTest::profileValue(const char* key) const {
    HINI profile = PrfOpenProfile(0, profilePath().c_str());
    char value[256];
    PrfQueryProfileString(profile, "torvan", key, "<none>", value, sizeof value);
    PrfCloseProfile(profile);
    return value;
}

void GameTest::writeProfileValue(const char* key, const char* value) const {
    HINI profile = PrfOpenProfile(0, profilePath().c_str());
    PrfWriteProfileString(profile, "torvan", key, value);
    PrfCloseProfile(profile);
}

// Positions are kept in 1/256 pel, so a centre of 200 is stored as 51200; the speeds are stored as
// passed, without the shift. The previous position is set too, so no trace remains of where the
// ball was.
void GameTest::placeBall(int centreX, int centreY, int vx, int vy) {
    Sprite& ball = field().ball;
    ball.x = ball.prevX = centreX << 8;
    ball.y = ball.prevY = centreY << 8;
    ball.vx = vx;
    ball.vy = vy;
}

// Blocks not listed get life 0; those listed keep the life they have, so a dead one is not
// revived. An empty list clears the field.
void GameTest::keepOnlyBlocks(std::initializer_list<int> alive) {
    Playfield& model = field();
    for (int i = 0; i < model.blockCount; ++i) {
        bool keep = false;
        for (int a : alive) keep = keep || a == i;
        if (!keep) model.blocks[i].life = 0;
    }
}

// Draws the expected screen on an offscreen surface with the graphics library's own gradient and
// fonts, so that it can be compared with the window pel for pel. Operations run in order and later
// ones cover earlier ones, which is how a cursor's history is replayed.
QImage expectedPicture(HAB anchor, LONG colourA, LONG colourB, LONG flags, const std::vector<DrawOp>& ops) {
    Surface scratch;
    scratch.create(anchor, layout::screenWidth, layout::screenHeight, 1, 24);
    scratch.loadBitmapFile(nullptr);
    HPS ps = scratch.presentationSpace;
    fillGradient(ps, 0, 0, layout::screenWidth, layout::screenHeight, colourA, colourB, flags);
    for (const DrawOp& op : ops) {
        if (const auto* box = std::get_if<BoxAt>(&op)) {
            GpiSetColor(ps, box->colour);
            POINTL from = {box->x1, box->y1};
            POINTL to = {box->x2, box->y2};
            // GpiBox takes the current position as its first corner, so the move has to come
            // before it.
            GpiMove(ps, &from);
            GpiBox(ps, DRO_FILL, &to, 0, 0);
            continue;
        }
        const TextAt& text = std::get<TextAt>(op);
        // Chosen anew for each text because sizes differ within one picture, as with the smaller
        // "END" and "BS" in the name entry.
        selectFont(ps, "Tms Rmn", text.fontHeight, text.fontWidth);
        GpiSetColor(ps, text.colour);
        POINTL point = {text.x, text.y};
        GpiCharStringAt(ps, &point, static_cast<LONG>(text.text.size()), text.text.c_str());
    }
    QImage picture = pictureOf(scratch);
    // Drops the selected font while the presentation space still exists; scratch goes away on
    // return.
    selectFont(ps, nullptr, 0, 0);
    return picture;
}

}  // namespace game_test
