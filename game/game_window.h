// SPDX-License-Identifier: MIT
// The game's one window object: settings, layout, phases and the tick, input, menu, rendering,
// screens and the high score.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "game/hall_screen.h"
#include "game/layout.h"
#include "game/player.h"
#include "game/pointer_steering.h"
#include "game/recorder.h"
#include "graphics/surface.h"
#include "model/playfield.h"
#include "platform/os2def.h"

// Values of GameWindow::phase; no other value occurs. Kept: the old game's values, 0, 1, 4 and 16,
// not a count (the screenshot tour's notes print them).
enum GamePhase : int32_t {
    PhaseTitle = 0,
    PhasePlaying = 1,
    PhaseLevelIntro = 4,
    PhaseEnding = 16,
};

enum class ZoomStep { None, Larger, Smaller, Actual, FullScreen };
// What drawPaddle, drawBall and drawBlocks do: take the pieces away (erase) or put them on.
enum class DrawMode { Erase = 0, Draw = 1 };
// The two passes of redrawScreen: the sprites and panel over the back buffer, or the whole
// play screen composed again.
enum class RedrawPass { Sprites = 0, Rebuild = 1 };
// The status panel's outline and its four lines, top to bottom.
enum class PanelLine { Frame = -1, Level = 0, Face = 1, Score = 2, Blocks = 3 };
// What the keyboard and the menu ask of a game in progress.
enum class GameCommand { GiveUp = 0, Restart = 1 };
// How moveCursor reads its two numbers: a pointer position, or a step of columns and rows.
enum class CursorMove { ToPointer = 0, Step = 1 };

struct KeyRow;

class GameWindow : public AppWindow {
public:
    // Reads initial.txt from folder, the data folder (empty: the current one) whose pictures it
    // plays, and fixes the layout; no window yet.
    explicit GameWindow(PFNWP procedure, std::string folder = {});
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Window life (game_window.cpp).
    void onCreate(HWND frame, HWND client, MPARAM mp1, MPARAM mp2) override;
    void onDestroy(MPARAM mp1, MPARAM mp2) override;
    // Copies the whole back buffer; the first paint fits the frame around a 420 x 416 client.
    int32_t onPaint(MPARAM mp1, MPARAM mp2) override;

    // Phases and the tick (phases.cpp).
    // Level 0, score 0, timer 1 at 40 ms, the first level intro.
    void startNewGame();
    // One game tick in play: four model steps, scoring, redraws, level end and game end.
    OneOrDefault onTimer(MPARAM mp1, MPARAM mp2) override;

    // Input (input.cpp).
    KeyResult onChar(MPARAM mp1, MPARAM mp2) override;
    ZeroOrDefault onMouseMove(MPARAM mp1, MPARAM mp2) override;
    void onButton1Down(MPARAM mp1, MPARAM mp2) override;
    void onButton1DblClk(MPARAM mp1, MPARAM mp2) override;
    // Give up (the high score only) or restart.
    void gameCommand(GameCommand command);
    // A press or a release of a steering key; reaches the model only in play.
    void steerPaddle(SteerDirection direction, bool pressed);
    // Steering with the mouse (pointer_steering.h), while the profile's "mouse" is on and a game is
    // played, not paused and not replayed: the pointer's moves and the ticks steer the paddle.
    void steerTowardsPointer();
    // M in play: the switch goes over and is stored in the profile.
    void toggleMouse();
    // Another program taking the focus during play pauses, when the profile's autopause allows it;
    // our own menu, boxes and help window do not.
    void onSetFocus(MPARAM mp1, MPARAM mp2) override;

    // The Options menu's picture sets (menu.cpp): each a name and the folder of its initial.txt.
    struct PictureSetChoice {
        std::string name;
        std::string folder;
    };
    // Offered before the window is made; current is the one played now (-1: none of them).
    // Choosing one closes the window so that the program starts again in its folder.
    void offerPictureSets(std::vector<PictureSetChoice> sets, int current);
    // The folder of the set chosen; empty unless one was.
    const std::string& restartFolder() const { return restartFolder_; }

    // A notice in the pause notice's style that goes after a moment: a switch's new state (M,
    // the Options menu's switches) during play. Over a pause, the pause notice comes back after.
    void flashNotice(const char* text);
    // Its timer on the client, taken before the recorder and the tick see it.
    static constexpr ULONG noticeTimerId = 0x4E54;

    // Pause and zoom (pause.cpp).
    // Stops play where it is: the ticks step nothing, the steering keys held now count as
    // released, and a notice covers the field on the window only. Nothing outside play.
    void pausePlay();
    // Takes the notice away and lets the ticks step again.
    void resumePlay();
    // Ctrl with '=' or '+' (one step larger), '-' (one smaller), '0' (1x), and F11 (full screen
    // and back), in any phase; None for every other key.
    static ZoomStep zoomStepOf(USHORT flags, USHORT character, USHORT virtualKey);
    // Takes the step; a zoom that changed is stored in the profile when store says so.
    void zoom(ZoomStep step, bool store);

    // Menu (menu.cpp).
    int32_t onCommand(MPARAM mp1, MPARAM mp2) override;
    // The help instance associated with the frame, or 0 after an error box.
    HWND createHelp(HAB anchor, HWND frame);

    // Rendering (rendering.cpp). Play-area coordinates are relative to the play area's lower-left
    // corner (layout.h).
    void copyPlayRect(HPS target, int x1, int x2, int y1, int y2, HPS source);
    // Draws a sprite from its mask cell and the image cell a chip size to its right.
    void blitChip(HPS target, int x, int y, HPS chip, int sx1, int sx2, int sy1, int sy2);
    // A value outside DrawMode draws nothing.
    void drawPaddle(DrawMode mode);
    void drawBall(DrawMode mode);
    // Erase takes away every destroyed block, Draw puts on every live one.
    void drawBlocks(DrawMode mode);
    void drawPanelLine(HPS target, PanelLine line);
    // Nothing on the title and ending screens.
    void redrawScreen(RedrawPass pass);
    // Copies a screen-sized picture to the window.
    void showScreen(HPS source);

    // Screens (screens.cpp).
    void showTitle();
    void showLevelIntro(bool advance);
    void startLevel();

    // Ending and high score (ending.cpp).
    void showEnding(bool checkHighScore);
    void showHighScore();
    void openNameEntry();
    void drawGridCell(HPS ps, char ch, int column, int row);
    // ToPointer: (a, b) a mouse position; Step: (a, b) one step.
    void moveCursor(CursorMove mode, int a, int b);
    // Adds, deletes or ends at the cell under the cursor.
    void pickCharacter();

    // A replay window opened from the hall is told the game window's place in this variable
    // (HallScreen's), and stands beside it.
    static constexpr const char* besideVariable = HallScreen::besideVariable;
    // Where a frame of that size goes beside the game's (lower-left corner): to its right when the
    // screen has room, else to its left, else offset down and right from it; always on the screen.
    static POINTL placeBeside(const RECTL& game, LONG width, LONG height, LONG screenWidth,
                              LONG screenHeight);
    // At the first paint of a replay whose variable is set.
    void standBesideTheGame();
    // The profile's hall_server: where --share and the hall's S send a game; empty when none is set.
    std::string hallServer() const { return hallServerOf(anchorBlock, settings.profileName.get()); }

    // Recording and replay (replaying.cpp).
    // Every message meets the recorder, or the player while a replay runs.
    bool admit(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result) override;
    // Level, score, ball and paddle: what a replay's checkpoint compares.
    replay::GameState replayState() const;
    // Whether the key of a key message is still down: the live state, or in a replay the recorded one.
    bool keyStillDown(int scanCode);
    void replayGameStarted();
    // The ending screen met the stored high score: the recording ends here. In a replay the values
    // become those of the recorded game; the result says whether the profile opened.
    bool replayHighScore(bool checkHighScore, bool profileOpened, char* holder, int holderSize, int* best);
    // The replay player: the shell and the tests load a recording into it (or make it verify
    // one) before the window opens and read how it ended.
    ReplayPlayer& replayPlayer() { return player; }

    // The names initial.txt gives: the profile, the pictures and each level's tint.
    struct SettingsNames {
        std::unique_ptr<char[]> profileName;
        std::unique_ptr<char[]> titlePictureName;
        std::unique_ptr<char[]> endingPictureName;
        std::unique_ptr<char[]> chipPictureName;
        std::unique_ptr<std::unique_ptr<char[]>[]> introPictureNames;
        std::unique_ptr<std::unique_ptr<char[]>[]> backgroundPictureNames;
        // Colour A, colour B and flags of each level's background gradient.
        LONG levelTints[5][3] = {};
    };

    // The high-score name entry and what it could not store.
    struct NameEntry {
        // The grid cursor; -1 for none.
        int cursorColumn = 0;
        int cursorRow = 0;
        bool nameEntryActive = false;
        std::unique_ptr<char[]> nameBuffer;
        std::unique_ptr<char[]> entryCharacters;
        // A high score that the profile would not take: it stands for the rest of the run (0: none).
        int unstoredBest = 0;
        std::string unstoredHolder;
        // The player has been told that a high score could not be stored.
        bool toldHighScoreUnstored = false;
    };
    // Size of the entryCharacters buffer.
    static constexpr int entryCharactersSize = 64;

    // What the tests, the benchmarks and the screenshot tour read of the window; nothing changes
    // through it.
    class View {
    public:
        explicit View(const GameWindow& game) : game_(game) {}
        GamePhase phase() const { return game_.phase; }
        int levelIndex() const { return game_.levelIndex; }
        int score() const { return game_.score; }
        int soundOn() const { return game_.soundOn; }
        bool paused() const { return game_.paused; }
        int mouseSteering() const { return game_.pointerSteering.enabled() ? 1 : 0; }
        HWND helpInstance() const { return game_.helpInstance; }
        const NameEntry& nameEntry() const { return game_.entry; }
        bool nameEntryActive() const { return game_.entry.nameEntryActive; }
        const SettingsNames& settings() const { return game_.settings; }
        const Surface& screenSurface() const { return game_.screenSurface; }
        const Surface& backgroundSurface() const { return game_.backgroundSurface; }
        const Surface& backdropSurface() const { return game_.backdropSurface; }
        const ReplayPlayer& player() const { return game_.player; }
        // Its fields; the queries, which are not const, go through GameWindowSetup::playfield.
        const Playfield& playfield() const { return game_.playfield; }

    private:
        const GameWindow& game_;
    };
    View inspect() const { return View(*this); }

    // Size of every settings name buffer; a longer word is cut to one byte less.
    static constexpr int nameBufferSize = 256;
    // The settings file, in the data folder, and its largest size: fifteen names of 255 bytes
    // and the tints take under 4 KiB; a larger file is refused unread.
    static constexpr const char* settingsFileName = "initial.txt";
    static constexpr std::size_t settingsFileCap = 64 * 1024;
    // Reads an opened initial.txt into fifteen buffers of nameBufferSize bytes and the tints; what
    // the file does not supply is left as it is. Separate from the constructor so it can be fed bytes.
    static void readSettingsFrom(std::FILE* file, char* const (&names)[15], LONG (&tints)[5][3]);

private:
    friend struct GameWindowSetup;

    Recorder recorder;
    ReplayPlayer player{*this};

    Playfield playfield;
    Surface screenSurface;
    Surface backgroundSurface;
    Surface chipSurface;
    Surface backdropSurface;

    // Where initial.txt and the pictures it names are read; empty for the current folder.
    std::string dataFolder;
    // The hall of fame over the title screen; its replays play with the same data folder.
    HallScreen hallScreen{dataFolder};
    SettingsNames settings;
    NameEntry entry;
    HWND helpInstance = 0;
    // The player has been told that a recording could not be stored, or a game kept in the hall.
    bool toldRecordingUnstored = false;
    bool toldHallUnstored = false;

    GamePhase phase = PhaseTitle;
    int levelIndex = 0;
    int score = 0;
    int soundOn = 0;
    // Play is paused (phase 1 only); the profile's switch for pausing on a focus loss.
    bool paused = false;
    int autoPause = 1;
    // Steering directions (bit per direction 0..3) whose press reached the model without a release.
    int heldSteering = 0;
    // Steering with the mouse: the profile's switch and the directions of heldSteering it pressed.
    // Each of its presses is recorded as the key's message and steers as the key does.
    PointerSteering pointerSteering{[this](SteerDirection direction, bool pressed) {
        MPARAM mp1 = nullptr;
        MPARAM mp2 = nullptr;
        PointerSteering::keyMessage(direction, pressed, &mp1, &mp2);
        // Recorded as still down on a press: the replay's key check then lets it through, as it does here.
        recorder.message(WM_CHAR, mp1, mp2, pressed);
        steerPaddle(direction, pressed);
    }};
    // The zoom the profile asked for, applied when the frame is first fitted.
    int startZoom = 1;
    // The next paint is the first one.
    bool firstPaint = true;

    // Draws block i into target from the chip cell of its life; a life other than 1 or 2 draws nothing.
    void blitBlock(HPS target, int index);
    std::vector<PictureSetChoice> pictureSets_;
    int currentPictureSet_ = -1;
    std::string restartFolder_;
    bool noticeFlashed_ = false;

    // The panel's outline and its lines, top to bottom.
    void drawPanel(HPS target);
    // Fills the whole back buffer with the paper colour.
    void fillScreen();
    void readSettings();
    // Does what a row of the phase's key table says; pressed is false for a release.
    void actOnKey(const KeyRow& row, bool pressed);
    // Stores the sound switch in the profile and moves the menu's check mark.
    void setSound(int value);
    // Writes one number of the profile's section.
    void storeSetting(const char* key, long value);
    // The pointer steers now: its switch is on, a game is played, not paused and not replayed.
    bool pointerSteers() const;
    // Checks Sound On or Sound Off in the menu, whichever soundOn says.
    void checkSoundItems();
    // The Options menu: the switches' marks, and the picture sets' items when the window is made.
    void checkOptionItems();
    void addPictureSetItems();
    // The Options menu's commands; false for an id that is none of them.
    bool optionCommand(USHORT id);
    // Takes the flashed notice away, or puts the pause notice back.
    void endNotice();
    // Loads a screen picture into a surface; on failure a trace line and a blank bitmap. true when loaded.
    bool loadScreenPicture(Surface& surface, const char* fileName, const char* failureTrace);
    // The screens' one text style: the text at (8, y) in the first colour, then again at
    // (24, y + 16) in the second over it. The colour is black afterwards.
    static void drawShadowedText(HPS ps, LONG y, const char* text, LONG firstColour, LONG secondColour);
    // Writes the holder and score to the profile in one write unless it holds a higher score by
    // now; Failed, with the reason for the player, when the profile would not take them.
    enum class HighScoreStore { Stored, Outranked, Failed };
    HighScoreStore storeHighScore(std::string* why);
    // Once a run each, a box when the last recording could not be written, and one when the game
    // could not enter the hall of fame.
    void tellRecordingUnstored();
    // The high score kept in memory when it beats the one read.
    void preferUnstoredHighScore(char* holder, int holderSize, int* best) const;
};

// Puts a game window where play would take long to bring it: for the tests, the benchmarks and
// the screenshot tour. The game itself never uses it.
struct GameWindowSetup {
    static Playfield& playfield(GameWindow& game) { return game.playfield; }
    static void setScore(GameWindow& game, int score) { game.score = score; }
    static void setLevel(GameWindow& game, int level) { game.levelIndex = level; }
    static HallScreen& hallScreen(GameWindow& game) { return game.hallScreen; }
};
