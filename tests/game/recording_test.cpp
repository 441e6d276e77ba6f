// SPDX-License-Identifier: MIT
// Games recorded as they are played through the real window, and played back in a new window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/hall.h"
#include "game/recorder.h"
#include "game/replay_file.h"
#include "platform/win.h"
#include "resources/menu_ids.h"
#include "tests/game/game_fixture.h"
#include "tests/game/replay.h"

namespace game_test {
namespace {

// Reads the whole file at once. A file that cannot be opened gives an empty vector, so two missing
// files would compare equal; tests that rely on a file's presence check it separately or decode
// the bytes.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when the function returns. An existing file is replaced.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Tests here play a real game to its end, close it, and open a second window on the file it left.
// SetUp opens no window, so a test can still change the profile before playScriptedGame does.
class RecordingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(readRecording(TORVAN_SOURCE_DIR "/tests/fixtures/replays/level0.txt", &script));
        writeSettings();
        // These two values replace what writeSettings stored, so they come after it. A best of
        // 9000 is out of reach of the scripted games, which therefore leave the profile alone
        // unless a test lowers it.
        writeProfileValue("hsperson", "KEEPER");
        writeProfileValue("hscore", "9000");
    }

    // Plays level 0 from the script with real key events, then `extraTicks` ticks of level 1, the
    // first `chaseTicks` of them chasing the ball with the arrow keys, then gives up with Esc
    // unless the ball was lost first.
    // bonus: points given as level 0 starts, for a game that beats the floor of 200.
    void playScriptedGame(int extraTicks, int chaseTicks = 0, int bonus = 0) {
        // An ASSERT in this helper ends the helper and not the test that called it; the caller
        // then goes on with whatever state the game is in.
        openGame();
        ReplayDriver driver(*game, window);
        driver.startLevelZero();
        setScore(view().score() + bonus);
        size_t next = 0;
        for (int tick = 0; tick < script.result.ticks && view().phase() == PhasePlaying; ++tick) {
            // The events due at a tick are sent before that tick runs, in the script's order. The
            // test is for equality, so the script must be sorted by tick: an event whose tick had
            // already passed would hold up the ones behind it.
            while (next < script.events.size() && script.events[next].tick == tick)
                driver.send(script.events[next++]);
            driver.tick();
        }
        // The script is one that clears level 0. If the model's behaviour changes so that it no
        // longer does, the test fails here instead of in the recording checks.
        ASSERT_EQ(view().phase(), PhaseLevelIntro);
        tapKey(Qt::Key_Return);
        // The window's own timer is stopped once level 1 is in play, so that only driver.tick()
        // moves the model and extraTicks is an exact count.
        WinStopTimer(window.anchor(), window.client(), 1);
        int heading = 0;
        for (int i = 0; i < extraTicks && view().phase() == PhasePlaying; ++i) {
            // The roaming paddle keeps going the way it was sent: send it towards the ball.
            const int ballX = field().ballLeftPx() + 8;
            const int paddleX = field().paddleLeftPx() + 16;
            // Within 4 pels of the paddle's centre nothing is sent, which keeps the paddle from
            // trembling under the ball. With the paddle's centre at 106 a ball at 100 gives -1;
            // with it at 103 the same ball gives 0.
            const int want = i >= chaseTicks ? 0 : ballX < paddleX - 4 ? -1 : ballX > paddleX + 4 ? 1 : 0;
            // A key is sent only when the direction changes. A want of 0 leaves heading as it is,
            // because the paddle is still travelling that way and needs no second key.
            if (want != 0 && want != heading) {
                driver.send({i, true, want < 0 ? "Left" : "Right"});
                driver.send({i, false, want < 0 ? "Left" : "Right"});
                heading = want;
            }
            driver.tick();
        }
        // A lost ball has already led to the ending, where Esc must not be sent. If level 1 were
        // cleared within extraTicks, the game would stand in an intro and the check below would
        // fail.
        if (view().phase() == PhasePlaying) tapKey(Qt::Key_Escape);
        ASSERT_EQ(view().phase(), PhaseEnding);
    }

    // Plays the recording in a new window tick by tick (the replay's clock stopped) to its end.
    // The same bonus as the recorded game had, at the same moment.
    void playBack(const std::string& name, int bonus = 0) {
        openGame(name);
        // The clock is held right after opening, so that the steps below are the only ticks the
        // replay gets.
        holdReplayClock();
        bool levelZero = false;
        stepReplayToEnd([&] {
            // The flag makes the bonus a single gift at the first tick found in play; without it,
            // level 1 would be given one too. The recorded checkpoints include the score, so a
            // bonus at another moment would make the replay diverge.
            if (!levelZero && view().phase() == PhasePlaying) {
                levelZero = true;
                setScore(view().score() + bonus);
            }
        });
    }

    // The last game's recording, decoded.
    replay::Recording lastRecording() {
        replay::Recording recording;
        int version = 0;
        // EXPECT is used because the ASSERT macros need a function that returns void. After a
        // failure the caller still receives a recording, possibly an empty one.
        EXPECT_EQ(replay::decode(fileBytes(replayFolder() + "/last.tvr"), &recording, &version),
                  replay::ReadResult::Ok);
        return recording;
    }

    // The parsed level0.txt: the key events with their ticks, and the number of ticks the level
    // takes. It is this namespace's own Recording and not the replay::Recording that the game
    // writes.
    Recording script;
};

// The recording with more records at their tick (all at one), after the ones recorded there.
replay::Recording withRecords(replay::Recording recording, const std::vector<replay::Record>& added) {
    // The list must not be empty, as its first record gives the tick. Records at or before that
    // tick are passed over, which keeps the order by tick: added at 30 to 29, 30, 30, 31, the new
    // ones stand just before 31. The caller's recording is a copy and stays unchanged.
    auto& records = recording.records;
    auto at = records.begin();
    while (at != records.end() && at->tick <= added.front().tick) ++at;
    records.insert(at, added.begin(), added.end());
    return recording;
}

// The id is stored with its full 32 bits, so a test can also make records with bits that no real
// menu command has.
replay::Record commandRecord(std::uint32_t tick, std::uint32_t id) {
    replay::Record record;
    record.tick = tick;
    record.kind = replay::RecordKind::Command;
    record.mp1 = id;
    return record;
}

// Counts what a person would see as separate windows. With only the game open the result is 1, and
// a help window makes it 2.
int visibleWindows() {
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) count += widget->isVisible() ? 1 : 0;
    return count;
}

TEST_F(RecordingTest, AGivenUpGamePlaysBackToTheSameScreenAndScore) {
    // Both values are joined into one string, so a single comparison at the end covers the name as
    // well as the score.
    const std::string profileBefore = profileValue("hscore") + profileValue("hsperson");
    playScriptedGame(200);
    const int score = view().score();
    const QImage finalScreen = windowPicture();
    closeGame();
    const std::string last = replayFolder() + "/last.tvr";
    ASSERT_TRUE(std::filesystem::exists(last));
    // This game stays below the stored 9000, so it leaves the last recording but no best one.
    EXPECT_FALSE(std::filesystem::exists(replayFolder() + "/best.tvr"));
    const std::vector<unsigned char> recorded = fileBytes(last);
    EXPECT_LT(recorded.size(), 64u * 1024);

    playBack(last);
    EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
    EXPECT_EQ(view().score(), score);
    EXPECT_EQ(view().phase(), PhaseEnding);
    EXPECT_TRUE(windowPicture() == finalScreen);
    // Reaching the end is not enough: a box that speaks of divergence would fail the test even if
    // the state reads Finished.
    for (const auto& box : window.boxes())
        EXPECT_EQ(box.text.find("diverged"), std::string::npos) << box.text;
    EXPECT_NE(window.frameWidget()->windowTitle().toStdString().find("REPLAY of " + last), std::string::npos);
    closeGame();
    // Watching wrote nothing: neither the profile nor a recording.
    EXPECT_EQ(profileValue("hscore") + profileValue("hsperson"), profileBefore);
    // The bytes are compared with those read before the replay, so a recording of the replay
    // itself over the same file would be noticed.
    EXPECT_EQ(fileBytes(last), recorded);
}

TEST_F(RecordingTest, ALostBallAndANewHighScoreMakeBestAndPlayBackToTheNameEntry) {
    // The stored best is low enough for this game to beat.
    writeProfileValue("hscore", "120");
    // The 100000 ticks are only a ceiling. The paddle follows the ball for 3000 ticks and then
    // gets no more keys, so the ball is lost in the end. The bonus of 100 lifts the score above
    // the floor.
    playScriptedGame(100000, 3000, 100);
    ASSERT_TRUE(view().nameEntryActive()) << view().score();
    const QImage entryScreen = windowPicture();
    const int score = view().score();
    // Beating the stored 120 would not do, since the floor of 200 counts as well.
    ASSERT_GT(score, 200);
    // Name entry alone makes no best recording. It is looked for again only after the name has
    // been stored and the game closed.
    EXPECT_FALSE(std::filesystem::exists(replayFolder() + "/best.tvr"));
    // Pick "END" (row 2, column 9) with the mouse: the name "@" and the score are stored.
    window.moveMouse(16 + 9 * 32 + 4, 320);
    // The click lands at x = 16 + 9 * 32 + 4 = 308: cells are 32 pels wide and start at 16, and
    // the 4 puts the pointer inside column 9.
    window.click(16 + 9 * 32 + 4, 320);
    pump();
    ASSERT_EQ(profileValue("hscore"), std::to_string(score));
    closeGame();
    const std::vector<unsigned char> best = fileBytes(replayFolder() + "/best.tvr");
    EXPECT_EQ(best, fileBytes(replayFolder() + "/last.tvr"));

    // The profile now holds this very score; the replay still shows the name entry it met.
    playBack("best", 100);
    EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
    EXPECT_EQ(view().score(), score);
    EXPECT_TRUE(view().nameEntryActive());
    EXPECT_TRUE(windowPicture() == entryScreen);
    // Live input reaches nothing: Enter would pick a character, a click too.
    tapKey(Qt::Key_Return);
    window.moveMouse(16 + 9 * 32 + 4, 320);
    window.click(16 + 9 * 32 + 4, 320);
    pump();
    EXPECT_TRUE(windowPicture() == entryScreen);
    closeGame();
    // The name is still the one stored by the recorded game, so neither the replay nor the live
    // input at its name entry wrote another.
    EXPECT_EQ(profileValue("hsperson"), "@");
}

TEST_F(RecordingTest, FiveLevelsOfThisPlayFitWellUnder64KiB) {
    // Level 0 played by the script, key press by key release, then given up on level 1.
    playScriptedGame(0);
    closeGame();
    const std::vector<unsigned char> one = fileBytes(replayFolder() + "/last.tvr");
    replay::Recording recording;
    int version = 0;
    ASSERT_EQ(replay::decode(one, &recording, &version), replay::ReadResult::Ok);
    // Five such levels one after another.
    replay::Recording five = recording;
    for (int level = 1; level < 5; ++level) {
        for (replay::Record record : recording.records) {
            // Each copy is moved on by whole levels. If a level took 1000 ticks, the record at
            // tick 40 would stand at 3040 in the copy for level 3. Copies are appended in level
            // order, so the ticks keep rising.
            record.tick += level * recording.ending.ticks;
            five.records.push_back(record);
        }
    }
    // The end has to move with the records, or the last four levels would lie behind it. The
    // result is only encoded to measure its size and is never played.
    five.ending.ticks = 5 * recording.ending.ticks;
    const std::size_t size = replay::encode(five).size();
    std::printf("one level: %zu bytes, %zu records, %u ticks; five: %zu bytes\n", one.size(),
                recording.records.size(), recording.ending.ticks, size);
    // The limit is half of the 64 KiB in the test's name, which leaves room for games with more
    // key presses than the script has.
    EXPECT_LT(size, 32u * 1024);
}

// A key held down repeats for as long as it is held, each repeat a record: an hour and a half of
// it is recorded whole, and a game past what a recording may hold goes on unrecorded and is told
// so at its end (the memory a long game takes is measured by bench/long_play_memory.sh).
TEST_F(RecordingTest, AKeyHeldForHoursIsKeptAsBytesAndAGameTooLongToHoldIsSaid) {
    Recorder recorder;
    recorder.folder = replayFolder();
    recorder.hallFolder = folder + "/hall";
    recorder.gameStarted();
    replay::GameState state;
    const auto repeat = [&](std::uint32_t ticks) {
        for (std::uint32_t tick = 0; tick < ticks; ++tick) {
            // Left held: X gives a release and a press for each repeat.
            recorder.message(WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP, 1, 0x4B),
                             MPFROM2SHORT(0, VK_LEFT), true);
            recorder.message(WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | KC_SCANCODE, 1, 0x4B),
                             MPFROM2SHORT(0, VK_LEFT), true);
            recorder.tick(state);
        }
    };
    // An hour and a half of play with the key held all the time: 135,000 ticks, 270,000 key records.
    repeat(135000);
    replay::Ending ending;
    ending.score = 1;
    recorder.gameEnded(ending);
    EXPECT_EQ(recorder.writeError(), "");
    const std::vector<unsigned char> kept = fileBytes(replayFolder() + "/last.tvr");
    replay::Recording read;
    int version = 0;
    ASSERT_EQ(replay::checkPlayable(kept, &version), replay::ReadResult::Ok);
    ASSERT_EQ(replay::decode(kept, &read, &version), replay::ReadResult::Ok);
    // A checkpoint every interval of ticks after the first.
    EXPECT_EQ(read.records.size(), 270000u + 135000u / replay::checkpointInterval - 1);
    EXPECT_EQ(read.ending.ticks, 135000u);

    // Ten times as long: more than a recording holds. Nothing is written, and the reason is kept.
    std::filesystem::remove(replayFolder() + "/last.tvr");
    recorder.gameStarted();
    repeat(1350000);
    recorder.gameEnded(ending);
    EXPECT_NE(recorder.writeError().find("longer than a recording can hold"), std::string::npos)
        << recorder.writeError();
    EXPECT_FALSE(std::filesystem::exists(replayFolder() + "/last.tvr"));
    EXPECT_EQ(hall::read(folder + "/hall").entries.size(), 1u);
    // The next game is recorded again.
    recorder.gameStarted();
    repeat(100);
    recorder.gameEnded(ending);
    EXPECT_EQ(recorder.writeError(), "");
    EXPECT_TRUE(std::filesystem::exists(replayFolder() + "/last.tvr"));
}

TEST_F(RecordingTest, AnAlteredCheckpointStopsTheReplayThere) {
    playScriptedGame(50);
    closeGame();
    const std::string last = replayFolder() + "/last.tvr";
    replay::Recording recording;
    int version = 0;
    ASSERT_EQ(replay::decode(fileBytes(last), &recording, &version), replay::ReadResult::Ok);
    int seen = 0;
    std::uint32_t alteredTick = 0;
    for (replay::Record& record : recording.records) {
        // The kind is tested first, so seen grows only at checkpoints. The loop passes over six of
        // them, changes the seventh and leaves with seen at 7, which the ASSERT below relies on.
        if (record.kind != replay::RecordKind::Checkpoint || ++seen != 7) continue;
        // One unit is the smallest change there is, so the comparison has to be exact and not
        // merely close.
        record.state.ballX += 1;
        alteredTick = record.tick;
        break;
    }
    ASSERT_EQ(seen, 7);
    const std::string altered = folder + "/altered.tvr";
    // Encoding the changed recording again gives a well-formed file. It loads without complaint,
    // and only the comparison during play can find the difference.
    writeBytes(altered, replay::encode(recording));

    playBack(altered);
    ASSERT_EQ(player().state(), ReplayPlayer::State::Stopped);
    // The replay must stand at the altered checkpoint's own tick, neither one further nor at the
    // next checkpoint.
    EXPECT_EQ(player().ticks(), alteredTick);
    const std::string message = player().stopMessage();
    EXPECT_NE(
        message.find("diverged from this game at checkpoint 7 (tick " + std::to_string(alteredTick) + ")"),
        std::string::npos)
        << message;
    ASSERT_FALSE(window.boxes().empty());
    EXPECT_EQ(window.boxes().back().text, message);
    EXPECT_EQ(window.boxes().back().style, MB_OK | MB_ERROR);
    // Stopped means stopped: the clock and the game's own timer move nothing any more.
    const int score = view().score();
    const QImage frozen = windowPicture();
    // Real time passes here with the event loop running, so a timer still alive would change the
    // ticks, the score or the picture.
    window.pump(120);
    EXPECT_EQ(player().ticks(), alteredTick);
    EXPECT_EQ(view().score(), score);
    EXPECT_TRUE(windowPicture() == frozen);
}

TEST_F(RecordingTest, AScoreChangedAtTheEndIsFoundAtTheEnd) {
    playScriptedGame(30);
    closeGame();
    const std::string last = replayFolder() + "/last.tvr";
    replay::Recording recording;
    int version = 0;
    ASSERT_EQ(replay::decode(fileBytes(last), &recording, &version), replay::ReadResult::Ok);
    recording.ending.score += 5;
    writeBytes(last, replay::encode(recording));
    playBack("last");
    ASSERT_EQ(player().state(), ReplayPlayer::State::Stopped);
    // The end differs in its score alone, and the message names that.
    EXPECT_NE(player().stopMessage().find("points where the recording has " +
                                          std::to_string(recording.ending.score)),
              std::string::npos)
        << player().stopMessage();
    EXPECT_EQ(player().stopMessage().find("the recording ended at tick"), std::string::npos)
        << player().stopMessage();
}

TEST_F(RecordingTest, BadFilesAreRefusedBeforeTheWindowOpens) {
    playScriptedGame(10);
    closeGame();
    const std::vector<unsigned char> good = fileBytes(replayFolder() + "/last.tvr");
    std::vector<unsigned char> corrupt = good;
    // A single flipped bit near the end leaves the file's length and its beginning as they were,
    // so the damage has to be found from the content.
    corrupt[good.size() - 4] ^= 0x01;
    const std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    // A real file of another kind, given the recording's extension: the content has to decide, not
    // the name.
    const std::vector<unsigned char> foreign = fileBytes(folder + "/chip.bmp");
    struct Case {
        const char* file;
        std::vector<unsigned char> bytes;
        const char* says;
    } cases[] = {
        {"corrupt.tvr", corrupt, "is damaged"},
        {"truncated.tvr", truncated, "is cut short"},
        {"chip.tvr", foreign, "is not a TORVAN recording"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.file;
        writeBytes(path, c.bytes);
        // A fresh viewer for each case, so that a refused file cannot influence the next. load()
        // is called before any window has been opened.
        GameWindow viewer(nullptr);
        std::string error;
        EXPECT_FALSE(viewer.replayPlayer().load(path, &error)) << c.file;
        // A position of 0 means that the message starts with the path, so the user sees first
        // which file is meant.
        EXPECT_EQ(error.find(path), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(viewer.inspect().player().active());
    }
    GameWindow viewer(nullptr);
    std::string error;
    EXPECT_FALSE(viewer.replayPlayer().load(folder + "/missing.tvr", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(RecordingTest, LiveKeysSteerTheReplayAndNeverTheGame) {
    playScriptedGame(10);
    const int score = view().score();
    closeGame();
    openGame("last");
    // The replay's own clock runs: a few real ticks go by.
    ASSERT_TRUE(window.pumpUntil([&] { return player().ticks() >= 3; })) << player().ticks() << " ticks";
    // P pauses: the ticks stand still however long one waits.
    tapKey(Qt::Key_P, QStringLiteral("p"));
    ASSERT_EQ(player().state(), ReplayPlayer::State::Paused);
    EXPECT_NE(window.frameWidget()->windowTitle().indexOf(QStringLiteral("paused")), -1);
    const std::uint32_t pausedAt = player().ticks();
    window.pump(120);
    EXPECT_EQ(player().ticks(), pausedAt);
    tapKey(Qt::Key_P, QStringLiteral("p"));
    ASSERT_EQ(player().state(), ReplayPlayer::State::Playing);
    // From here the replay moves only through step() and the S key, so the tick counts below do
    // not depend on how fast the test runs.
    holdReplayClock();
    // Up to level 0's play, then arrows and Home reach nothing.
    while (view().phase() != PhasePlaying && player().state() == ReplayPlayer::State::Playing)
        player().step();
    ASSERT_EQ(view().phase(), PhasePlaying);
    // The recorded keys may already be pushing the paddle, so the values are compared with those
    // before the live keys and not with 0.
    const int pushRight = field().pushRight;
    const int pushLeft = field().pushLeft;
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Left);
    tapKey(Qt::Key_Home);
    EXPECT_EQ(field().pushRight, pushRight);
    EXPECT_EQ(field().pushLeft, pushLeft);
    EXPECT_EQ(view().phase(), PhasePlaying);
    releaseKey(Qt::Key_Right);
    releaseKey(Qt::Key_Left);
    // S plays many ticks at once.
    const std::uint32_t before = player().ticks();
    tapKey(Qt::Key_S, QStringLiteral("s"));
    EXPECT_GT(player().ticks(), before + 1);
    // One press of S moves the replay by at least two ticks and at most 250, so it cannot run
    // through to the end of a long recording.
    EXPECT_LE(player().ticks(), before + 250);
    // The replay goes on to the same end; then Esc closes the window.
    stepReplayToEnd();
    EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
    EXPECT_EQ(view().score(), score);
    // The window must still be open after the replay has finished; only the Esc that follows may
    // close it.
    EXPECT_FALSE(window.quitSeen());
    tapKey(Qt::Key_Escape);
    EXPECT_TRUE(window.quitSeen());
}

// The rows of a picture (top row first) in a rectangle given with the origin at the lower left.
QImage rowsOf(const QImage& picture, int x1, int y1, int x2, int y2) {
    return picture.convertToFormat(QImage::Format_RGB32).copy(x1, picture.height() - y2, x2 - x1, y2 - y1);
}

// The replay says what it is in the picture too, beside the play area and never over it, says
// when it is paused, and at its end Enter closes it as Esc does (and as its last screen says).
TEST_F(RecordingTest, AReplaysPictureIsMarkedItsPauseShownAndEnterClosesItsEnd) {
    playScriptedGame(10);
    closeGame();
    openGame("last");
    holdReplayClock();
    for (int i = 0; i < 300 && view().phase() != PhasePlaying; ++i) player().step();
    ASSERT_EQ(view().phase(), PhasePlaying);
    pump();
    // The corner above the panel; the play area with its frame.
    const int cornerLeft = layout::playAreaLeft + layout::playAreaWidth + 4;
    const auto corner = [&](const QImage& picture) {
        return rowsOf(picture, cornerLeft, layout::screenHeight - 18, layout::screenWidth,
                      layout::screenHeight);
    };
    const auto play = [&](const QImage& picture) {
        return rowsOf(picture, 0, 0, cornerLeft, layout::screenHeight);
    };
    const QImage playing = window.grab();
    EXPECT_NE(corner(playing), corner(windowPicture())) << "no mark in the corner";
    EXPECT_EQ(play(playing), play(windowPicture())) << "the mark lies over the play area";
    EXPECT_EQ(player().badge(), "REPLAY");

    tapKey(Qt::Key_P, QStringLiteral("p"));
    ASSERT_EQ(player().state(), ReplayPlayer::State::Paused);
    pump();
    const QImage paused = window.grab();
    EXPECT_EQ(player().badge(), "REPLAY: Paused");
    EXPECT_NE(corner(paused), corner(playing)) << "the pause is not shown";
    EXPECT_EQ(play(paused), play(windowPicture()));
    tapKey(Qt::Key_P, QStringLiteral("p"));

    // Before the end Enter does nothing; at the end it closes the window.
    tapKey(Qt::Key_Return);
    EXPECT_FALSE(window.quitSeen());
    EXPECT_EQ(player().state(), ReplayPlayer::State::Playing);
    stepReplayToEnd();
    ASSERT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
    EXPECT_EQ(player().badge(), "REPLAY: the end");
    tapKey(Qt::Key_Return);
    EXPECT_TRUE(window.quitSeen());
}

struct BesideCase {
    const char* label;
    RECTL game;
    POINTL expected;
};

// A frame of 436 x 460 on a screen of 1280 x 800.
TEST(ReplayPlacement, BesideTheGameWhereTheScreenAllowsElseOffset) {
    const BesideCase cases[] = {
        {"room on the right", {40, 200, 476, 660}, {484, 200}},
        {"room on the left only", {800, 100, 1236, 560}, {356, 100}},
        {"room on neither side", {420, 170, 856, 630}, {468, 122}},
        {"offset kept on the screen", {300, 0, 1000, 460}, {348, 0}},
    };
    for (const BesideCase& c : cases) {
        const POINTL at = GameWindow::placeBeside(c.game, 436, 460, 1280, 800);
        EXPECT_EQ(at.x, c.expected.x) << c.label;
        EXPECT_EQ(at.y, c.expected.y) << c.label;
    }
}

// Opened from the hall, a replay's window is told where the game's stands and goes beside it.
TEST_F(RecordingTest, AReplayOpenedFromTheHallStandsBesideTheGamesWindow) {
    playScriptedGame(10);
    closeGame();
    openGame("last");
    pump();
    RECTL alone{};
    ASSERT_TRUE(WinQueryWindowScreenRect(window.frame(), &alone));
    closeGame();
    // The game's window at the screen's left edge.
    const LONG width = alone.xRight - alone.xLeft, height = alone.yTop - alone.yBottom;
    const RECTL gameRect = {0, alone.yBottom, width, alone.yTop};
    const std::string place = "0 " + std::to_string(gameRect.yBottom) + " " +
                              std::to_string(gameRect.xRight) + " " + std::to_string(gameRect.yTop);
    setenv(GameWindow::besideVariable, place.c_str(), 1);
    openGame("last");
    pump();
    unsetenv(GameWindow::besideVariable);
    RECTL beside{};
    ASSERT_TRUE(WinQueryWindowScreenRect(window.frame(), &beside));
    const POINTL expected =
        GameWindow::placeBeside(gameRect, width, height, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                                WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    EXPECT_EQ(beside.xLeft, expected.x);
    EXPECT_EQ(beside.yBottom, expected.y);
    EXPECT_NE(beside.xLeft, alone.xLeft) << "the window stayed where a window alone goes";
}

TEST_F(RecordingTest, ASecondGameOfTheWindowReplaysThoughItsIntroHoldsTheFirstGamesBall) {
    playScriptedGame(10);
    // The first game stands at its ending, so one Return leads to the title and the next to the
    // intro of a second game in the same window.
    tapKey(Qt::Key_Return);
    ASSERT_EQ(view().phase(), PhaseTitle);
    tapKey(Qt::Key_Return);
    ASSERT_EQ(view().phase(), PhaseLevelIntro);
    // The timer is stopped in the intro so that the ticks sent by hand are the only ones, and the
    // two intervals below are exact.
    WinStopTimer(window.anchor(), window.client(), 1);
    // Over a second in the intro: checkpoints hold the ball where the first game left it.
    for (int i = 0; i < 2 * replay::checkpointInterval; ++i) tick();
    tapKey(Qt::Key_Return);
    ASSERT_EQ(view().phase(), PhasePlaying);
    // Three more intervals in play make checkpoints after the launch as well, so the replay is
    // compared on both sides of the change from intro to play.
    for (int i = 0; i < 3 * replay::checkpointInterval; ++i) tick();
    tapKey(Qt::Key_Escape);
    ASSERT_EQ(view().phase(), PhaseEnding);
    closeGame();
    // The last recording is now the second game's. It is played in a new window, whose ball has
    // never been in a game, unlike the one recorded.
    playBack("last");
    EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
}

TEST_F(RecordingTest, ARecordingThatCannotBeStoredIsToldOnceAndTheGameGoesOn) {
    // A file where the recordings' folder would be: nothing can be written there, not even as root.
    std::filesystem::create_directories(folder + "/data/torvan");
    writeBytes(replayFolder(), {'x'});
    // Only boxes that speak of a recording are gathered, so an unrelated message does not disturb
    // the count. The list is built anew at each call and covers the window's boxes so far.
    auto told = [this] {
        std::vector<platform_test::ShownBox> boxes;
        for (const auto& box : window.boxes())
            if (box.text.find("recording") != std::string::npos) boxes.push_back(box);
        return boxes;
    };
    playScriptedGame(10);
    // Exactly one box is asserted before its text is read, since the lines below index the first
    // element.
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].text.find("The recording of this game could not be stored: cannot "), 0u)
        << told()[0].text;
    EXPECT_NE(told()[0].text.find("The game goes on without it."), std::string::npos);
    EXPECT_EQ(told()[0].style, MB_OK | MB_WARNING);
    // The next game of the run ends without another box.
    tapKey(Qt::Key_Return);
    tapKey(Qt::Key_Return);
    // The three Returns lead from the ending to the title, from there to the intro and then into
    // play.
    tapKey(Qt::Key_Return);
    ASSERT_EQ(view().phase(), PhasePlaying);
    tapKey(Qt::Key_Escape);
    ASSERT_EQ(view().phase(), PhaseEnding);
    EXPECT_EQ(told().size(), 1u);
}

TEST_F(RecordingTest, RecordedCommandsAreJudgedAsSentAndNeverOpenABoxHelpOrChangeASetting) {
    // The help file has to be present, so that a help command could really open a window; without
    // it, seeing no window would prove little.
    std::filesystem::copy_file(TORVAN_SOURCE_DIR "/resources/TORVAN.HLP", folder + "/TORVAN.HLP");
    writeProfileValue("sound", "1");
    playScriptedGame(50);
    closeGame();
    // Decoded once and used as the base for every case. withRecords works on a copy, so no case
    // carries the command of the one before.
    const replay::Recording recorded = lastRecording();
    // Bits above the 16 that are sent: the ids as sent are Sound Off, About and the three helps.
    struct Case {
        const char* name;
        std::uint32_t id;
    } cases[] = {
        {"sound off", 0x10000u | MenuSoundOff},
        {"about", 0x10000u | MenuAbout},
        {"help", 0x10000u | MenuHelpGeneral},
        {"help index", 0x10000u | MenuHelpIndex},
        {"help for help", 0x10000u | MenuHelpForHelp},
        {"sound off, plain", MenuSoundOff},
        {"about, plain", MenuAbout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/hostile.tvr";
        // The command is placed at tick 30, after the records already there, and the file is
        // encoded anew, so that it is accepted and the command is actually reached.
        writeBytes(file, replay::encode(withRecords(recorded, {commandRecord(30, c.id)})));
        // Time and bytes are both kept: equal bytes alone would not reveal a profile that was
        // written again with the same content.
        const auto profileTime = std::filesystem::last_write_time(profilePath());
        const std::vector<unsigned char> profileBytes = fileBytes(profilePath());
        playBack(file);
        EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
        EXPECT_TRUE(window.boxes().empty()) << window.boxes().front().text;
        EXPECT_EQ(visibleWindows(), 1);
        // The sound was on in the profile and must still be on, although two of the cases carry
        // the Sound Off command.
        EXPECT_EQ(view().soundOn(), 1);
        EXPECT_EQ(fileBytes(profilePath()), profileBytes);
        EXPECT_EQ(std::filesystem::last_write_time(profilePath()), profileTime);
        closeGame();
    }
    // The watcher's own help still opens: the count above sees a help window.
    playBack(folder + "/hostile.tvr");
    // The same command given live by the watcher does open help. This shows that a count of 1 in
    // the loop means no help opened, and not that visibleWindows() cannot see it.
    command(MenuHelpGeneral);
    EXPECT_EQ(visibleWindows(), 2);
}

TEST_F(RecordingTest, FilesThatAskForTooMuchAreRefusedBeforeTheWindowOpens) {
    playScriptedGame(50);
    closeGame();
    const replay::Recording recorded = lastRecording();
    replay::Record zoomKey;
    zoomKey.tick = 40;
    zoomKey.kind = replay::RecordKind::Key;
    zoomKey.mp1 = LONGFROMMP(MPFROMSH2CH(KC_CHAR | KC_CTRL | KC_SCANCODE, 1, 0x15));
    zoomKey.mp2 = LONGFROMMP(MPFROM2SHORT('=', 0));
    zoomKey.keyDown = true;
    const std::vector<replay::Record> zoomKeys(100000, zoomKey);
    const std::vector<replay::Record> mostInOneTick(replay::maxRecordsInOneTick - 1, zoomKey);
    replay::Recording noCheckpoint = recorded;
    std::erase_if(noCheckpoint.records, [](const replay::Record& r) {
        return r.kind == replay::RecordKind::Checkpoint && r.tick == 100;
    });
    replay::Recording longer = recorded;
    longer.ending.ticks += replay::checkpointInterval + 1;
    // Pauses cost a byte each: a file just past the cap, whose check sum holds.
    replay::Record pause;
    pause.tick = 40;
    pause.kind = replay::RecordKind::Pause;
    pause.mp1 = 1;
    const std::vector<unsigned char> oversize =
        replay::encode(withRecords(recorded, std::vector<replay::Record>(replay::maxFileSize, pause)));
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* says;  // nullptr: played
    } cases[] = {
        {"100,000 zoom keys in one tick", replay::encode(withRecords(recorded, zoomKeys)),
         "asks for more than 256"},
        {"256 records in one tick", replay::encode(withRecords(recorded, mostInOneTick)), nullptr},
        {"a checkpoint left out", replay::encode(noCheckpoint), "lacks the checkpoint every 25 ticks"},
        {"ticks past the last checkpoint", replay::encode(longer), "lacks the checkpoint every 25 ticks"},
        {"over 1 MiB", oversize, "is larger than a recording can be (1 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/hostile.tvr";
        writeBytes(path, c.bytes);
        GameWindow viewer(nullptr);
        std::string error;
        EXPECT_EQ(viewer.replayPlayer().load(path, &error), c.says == nullptr) << error;
        if (c.says != nullptr) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

// torvan --verify, run as a user runs it: no display, the test's folder as the current one.
class VerifyTest : public RecordingTest {
protected:
    using Run = VerifyRun;
    // Runs the built program as a process of its own, so the exit status and the two output
    // streams can be checked, which a window inside this process could not give.
    Run verify(const std::string& name) { return runVerify(TORVAN_PROGRAM, folder, name); }
    // Counts line ends, so a last line without one is not counted; an answer of one line has to
    // end with a newline.
    static int lines(const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(VerifyTest, AMatchingRecordingIsOneLineAndExitZero) {
    playScriptedGame(200);
    const int score = view().score();
    const int level = view().levelIndex();
    closeGame();
    const replay::Recording recorded = lastRecording();
    const std::string last = replayFolder() + "/last.tvr";
    // The times are taken after the game has closed and before the program runs, so a later change
    // could only come from the verification.
    const auto recordedTime = std::filesystem::last_write_time(last);
    const auto profileTime = std::filesystem::last_write_time(profilePath());
    const std::size_t checkpoints =
        std::count_if(recorded.records.begin(), recorded.records.end(),
                      [](const auto& r) { return r.kind == replay::RecordKind::Checkpoint; });
    const Run run = verify("last");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The whole output is compared, so an extra line or a wrong count fails. The number of
    // checkpoints is counted from the decoded file, not taken from the program.
    EXPECT_EQ(run.out, last + ": level " + std::to_string(level) + ", score " + std::to_string(score) + ", " +
                           std::to_string(recorded.ending.ticks) + " ticks; all " +
                           std::to_string(checkpoints) + " checkpoints matched\n");
    // Nothing written: neither the recording nor the profile.
    EXPECT_EQ(std::filesystem::last_write_time(last), recordedTime);
    EXPECT_EQ(std::filesystem::last_write_time(profilePath()), profileTime);
}

TEST_F(VerifyTest, TheFirstCheckpointThatDiffersIsNamedWithExitOne) {
    playScriptedGame(50);
    closeGame();
    replay::Recording recording = lastRecording();
    int seen = 0;
    std::uint32_t alteredTick = 0;
    for (replay::Record& record : recording.records) {
        // The kind comes first again, so seen counts checkpoints alone. Here the loop goes on
        // after the fourth and changes each later one too.
        if (record.kind != replay::RecordKind::Checkpoint || ++seen < 4) continue;
        // Every checkpoint from the fourth on differs: the fourth is named.
        record.state.score += 5;
        // Zero stands for "not set yet", so the tick of the fourth checkpoint is kept when the
        // later ones are changed.
        if (alteredTick == 0) alteredTick = record.tick;
    }
    const std::string altered = folder + "/altered.tvr";
    writeBytes(altered, replay::encode(recording));
    const Run run = verify(altered);
    // Status 1 means a readable recording that does not match; a file that cannot be used as a
    // recording gives 2, as the next test shows.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(lines(run.out), 1) << run.out;
    EXPECT_NE(run.out.find("ticks; " + altered + " diverged from this game at checkpoint 4 (tick " +
                           std::to_string(alteredTick) + ")"),
              std::string::npos)
        << run.out;
}

// A recording whose end differs from the game's in the ending's flag alone (given up, or ended
// with the high score checked): the line names that, not points that are equal.
TEST_F(VerifyTest, AnEndingThatDiffersOnlyInItsFlagIsNamed) {
    playScriptedGame(50);
    closeGame();
    replay::Recording recording = lastRecording();
    const bool checked = recording.ending.checkedHighScore;
    recording.ending.checkedHighScore = !checked;
    const std::string altered = folder + "/flag.tvr";
    writeBytes(altered, replay::encode(recording));
    const Run run = verify(altered);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(lines(run.out), 1) << run.out;
    // The game ends as it was played; the recording now says the other way.
    EXPECT_NE(run.out.find(checked ? "with the high score checked where the recording's game was given up"
                                   : "given up where the recording's game ended with the high score checked"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("points where"), std::string::npos) << run.out;
}

// Without its checkpoints a recording reads whole but cannot be checked: the refusal says so and
// does not read as a failed check sum.
TEST_F(VerifyTest, ARecordingWithoutCheckpointsIsRefusedForThem) {
    playScriptedGame(50);
    closeGame();
    replay::Recording recording = lastRecording();
    std::erase_if(recording.records,
                  [](const replay::Record& r) { return r.kind == replay::RecordKind::Checkpoint; });
    const std::string bare = folder + "/bare.tvr";
    writeBytes(bare, replay::encode(recording));
    const Run run = verify(bare);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_EQ(lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("lacks the checkpoint every 25 ticks"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
}

TEST_F(VerifyTest, WhatIsNotARecordingIsOneLineOnStandardErrorAndExitTwo) {
    // The first two bytes are the signature of a bitmap file. Six bytes are enough, since the file
    // must be refused for its kind and not for its length.
    const std::vector<unsigned char> bitmap = {'B', 'M', 0x36, 0, 0, 0};
    writeBytes(folder + "/picture.tvr", bitmap);
    struct Case {
        std::string name;
        const char* says;
    } cases[] = {
        {folder + "/picture.tvr", "is not a TORVAN recording"},
        {"last", "last.tvr: No such file"},
        {folder, "not a regular file"},
        {"", "--verify needs"},
    };
    // No game is played in this test, so "last" names a file that does not exist. The folder
    // itself and an empty name are the other two ways to give no file at all.
    for (const Case& c : cases) {
        const Run run = verify(c.name);
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.out << run.err;
        // Standard output stays empty on refusal, so a script reading the results never takes an
        // error message for one.
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace game_test
