// SPDX-License-Identifier: MIT
// Games recorded as they are played through the real window, and played back in a new window.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/replay_file.h"
#include "tests/game/game_fixture.h"
#include "tests/game/replay.h"

namespace game_test {
namespace {

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class RecordingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(readRecording(TORVAN_SOURCE_DIR "/tests/fixtures/replays/level0.txt", &script));
        writeSettings();
        writeProfileValue("hsperson", "KEEPER");
        writeProfileValue("hscore", "9000");
    }

    // Plays level 0 from the script with real key events, then `extraTicks` ticks of level 1, the
    // first `chaseTicks` of them chasing the ball with the arrow keys, then gives up with Esc
    // unless the ball was lost first.
    // bonus: points given as level 0 starts, for a game that beats the floor of 200.
    void playScriptedGame(int extraTicks, int chaseTicks = 0, int bonus = 0) {
        openGame();
        ReplayDriver driver(*game, window);
        driver.startLevelZero();
        game->score += bonus;
        size_t next = 0;
        for (int tick = 0; tick < script.result.ticks && game->phase == PhasePlaying; ++tick) {
            while (next < script.events.size() && script.events[next].tick == tick)
                driver.send(script.events[next++]);
            driver.tick();
        }
        ASSERT_EQ(game->phase, PhaseLevelIntro);
        tapKey(Qt::Key_Return);
        WinStopTimer(window.anchor(), window.client(), 1);
        int heading = 0;
        for (int i = 0; i < extraTicks && game->phase == PhasePlaying; ++i) {
            // The roaming paddle keeps going the way it was sent: send it towards the ball.
            const int ballX = game->playfield.ballLeftPx() + 8;
            const int paddleX = game->playfield.paddleLeftPx() + 16;
            const int want = i >= chaseTicks ? 0 : ballX < paddleX - 4 ? -1 : ballX > paddleX + 4 ? 1 : 0;
            if (want != 0 && want != heading) {
                driver.send({i, true, want < 0 ? "Left" : "Right"});
                driver.send({i, false, want < 0 ? "Left" : "Right"});
                heading = want;
            }
            driver.tick();
        }
        if (game->phase == PhasePlaying) tapKey(Qt::Key_Escape);
        ASSERT_EQ(game->phase, PhaseEnding);
    }

    // Plays the recording in a new window tick by tick (the replay's clock stopped), up to limit ticks.
    // The same bonus as the recorded game had, at the same moment.
    void playBack(const std::string& name, int bonus = 0) {
        openGame(name);
        WinStopTimer(window.anchor(), window.client(), ReplayPlayer::clockTimerId);
        bool levelZero = false;
        while (game->player.state() == ReplayPlayer::State::Playing) {
            game->player.step();
            if (!levelZero && game->phase == PhasePlaying) {
                levelZero = true;
                game->score += bonus;
            }
            pump();
        }
    }

    Recording script;
};

TEST_F(RecordingTest, AGivenUpGamePlaysBackToTheSameScreenAndScore) {
    const std::string profileBefore = profileValue("hscore") + profileValue("hsperson");
    playScriptedGame(200);
    const int score = game->score;
    const QImage finalScreen = windowPicture();
    closeGame();
    const std::string last = replayFolder() + "/last.tvr";
    ASSERT_TRUE(std::filesystem::exists(last));
    EXPECT_FALSE(std::filesystem::exists(replayFolder() + "/best.tvr"));
    const std::vector<unsigned char> recorded = fileBytes(last);
    EXPECT_LT(recorded.size(), 64u * 1024);

    playBack(last);
    EXPECT_EQ(game->player.state(), ReplayPlayer::State::Finished) << game->player.stopMessage();
    EXPECT_EQ(game->score, score);
    EXPECT_EQ(game->phase, PhaseEnding);
    EXPECT_TRUE(windowPicture() == finalScreen);
    for (const auto& box : window.boxes())
        EXPECT_EQ(box.text.find("diverged"), std::string::npos) << box.text;
    EXPECT_NE(window.frameWidget()->windowTitle().toStdString().find("REPLAY of " + last), std::string::npos);
    closeGame();
    // Watching wrote nothing: neither the profile nor a recording.
    EXPECT_EQ(profileValue("hscore") + profileValue("hsperson"), profileBefore);
    EXPECT_EQ(fileBytes(last), recorded);
}

TEST_F(RecordingTest, ALostBallAndANewHighScoreMakeBestAndPlayBackToTheNameEntry) {
    // The stored best is low enough for this game to beat.
    writeProfileValue("hscore", "120");
    playScriptedGame(100000, 3000, 100);
    ASSERT_EQ(game->nameEntryActive, 1) << game->score;
    const QImage entryScreen = windowPicture();
    const int score = game->score;
    ASSERT_GT(score, 200);
    EXPECT_FALSE(std::filesystem::exists(replayFolder() + "/best.tvr"));
    // Pick "END" (row 2, column 9) with the mouse: the name "@" and the score are stored.
    window.moveMouse(16 + 9 * 32 + 4, 320);
    window.click(16 + 9 * 32 + 4, 320);
    pump();
    ASSERT_EQ(profileValue("hscore"), std::to_string(score));
    closeGame();
    const std::vector<unsigned char> best = fileBytes(replayFolder() + "/best.tvr");
    EXPECT_EQ(best, fileBytes(replayFolder() + "/last.tvr"));

    // The profile now holds this very score; the replay still shows the name entry it met.
    playBack("best", 100);
    EXPECT_EQ(game->player.state(), ReplayPlayer::State::Finished) << game->player.stopMessage();
    EXPECT_EQ(game->score, score);
    EXPECT_EQ(game->nameEntryActive, 1);
    EXPECT_TRUE(windowPicture() == entryScreen);
    // Live input reaches nothing: Enter would pick a character, a click too.
    tapKey(Qt::Key_Return);
    window.moveMouse(16 + 9 * 32 + 4, 320);
    window.click(16 + 9 * 32 + 4, 320);
    pump();
    EXPECT_TRUE(windowPicture() == entryScreen);
    closeGame();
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
            record.tick += level * recording.ending.ticks;
            five.records.push_back(record);
        }
    }
    five.ending.ticks = 5 * recording.ending.ticks;
    const std::size_t size = replay::encode(five).size();
    std::printf("one level: %zu bytes, %zu records, %u ticks; five: %zu bytes\n", one.size(),
                recording.records.size(), recording.ending.ticks, size);
    EXPECT_LT(size, 32u * 1024);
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
        if (record.kind != replay::RecordKind::Checkpoint || ++seen != 7) continue;
        record.state.ballX += 1;
        alteredTick = record.tick;
        break;
    }
    ASSERT_EQ(seen, 7);
    const std::string altered = folder + "/altered.tvr";
    writeBytes(altered, replay::encode(recording));

    playBack(altered);
    ASSERT_EQ(game->player.state(), ReplayPlayer::State::Stopped);
    EXPECT_EQ(game->player.ticks(), alteredTick);
    const std::string message = game->player.stopMessage();
    EXPECT_NE(
        message.find("diverged from this game at checkpoint 7 (tick " + std::to_string(alteredTick) + ")"),
        std::string::npos)
        << message;
    ASSERT_FALSE(window.boxes().empty());
    EXPECT_EQ(window.boxes().back().text, message);
    EXPECT_EQ(window.boxes().back().style, MB_OK | MB_ERROR);
    // Stopped means stopped: the clock and the game's own timer move nothing any more.
    const int score = game->score;
    const QImage frozen = windowPicture();
    window.pump(120);
    EXPECT_EQ(game->player.ticks(), alteredTick);
    EXPECT_EQ(game->score, score);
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
    ASSERT_EQ(game->player.state(), ReplayPlayer::State::Stopped);
    EXPECT_NE(game->player.stopMessage().find("the recording ended at tick " +
                                              std::to_string(recording.ending.ticks)),
              std::string::npos)
        << game->player.stopMessage();
}

TEST_F(RecordingTest, BadFilesAreRefusedBeforeTheWindowOpens) {
    playScriptedGame(10);
    closeGame();
    const std::vector<unsigned char> good = fileBytes(replayFolder() + "/last.tvr");
    std::vector<unsigned char> corrupt = good;
    corrupt[good.size() - 4] ^= 0x01;
    const std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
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
        GameWindow viewer(nullptr);
        std::string error;
        EXPECT_FALSE(viewer.player.load(path, &error)) << c.file;
        EXPECT_EQ(error.find(path), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(viewer.player.active());
    }
    GameWindow viewer(nullptr);
    std::string error;
    EXPECT_FALSE(viewer.player.load(folder + "/missing.tvr", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(RecordingTest, LiveKeysSteerTheReplayAndNeverTheGame) {
    playScriptedGame(10);
    const int score = game->score;
    closeGame();
    openGame("last");
    // The replay's own clock runs: a few real ticks go by.
    for (int i = 0; i < 100 && game->player.ticks() < 3; ++i) window.pump(20);
    ASSERT_GE(game->player.ticks(), 3u);
    // P pauses: the ticks stand still however long one waits.
    tapKey(Qt::Key_P, QStringLiteral("p"));
    ASSERT_EQ(game->player.state(), ReplayPlayer::State::Paused);
    EXPECT_NE(window.frameWidget()->windowTitle().indexOf(QStringLiteral("paused")), -1);
    const std::uint32_t pausedAt = game->player.ticks();
    window.pump(120);
    EXPECT_EQ(game->player.ticks(), pausedAt);
    tapKey(Qt::Key_P, QStringLiteral("p"));
    ASSERT_EQ(game->player.state(), ReplayPlayer::State::Playing);
    WinStopTimer(window.anchor(), window.client(), ReplayPlayer::clockTimerId);
    // Up to level 0's play, then arrows and Home reach nothing.
    while (game->phase != PhasePlaying && game->player.state() == ReplayPlayer::State::Playing)
        game->player.step();
    ASSERT_EQ(game->phase, PhasePlaying);
    const int pushRight = game->playfield.pushRight;
    const int pushLeft = game->playfield.pushLeft;
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Left);
    tapKey(Qt::Key_Home);
    EXPECT_EQ(game->playfield.pushRight, pushRight);
    EXPECT_EQ(game->playfield.pushLeft, pushLeft);
    EXPECT_EQ(game->phase, PhasePlaying);
    releaseKey(Qt::Key_Right);
    releaseKey(Qt::Key_Left);
    // S plays many ticks at once.
    const std::uint32_t before = game->player.ticks();
    tapKey(Qt::Key_S, QStringLiteral("s"));
    EXPECT_GT(game->player.ticks(), before + 1);
    EXPECT_LE(game->player.ticks(), before + 250);
    // The replay goes on to the same end; then Esc closes the window.
    while (game->player.state() == ReplayPlayer::State::Playing) {
        game->player.step();
        pump();
    }
    EXPECT_EQ(game->player.state(), ReplayPlayer::State::Finished) << game->player.stopMessage();
    EXPECT_EQ(game->score, score);
    EXPECT_FALSE(window.quitSeen());
    tapKey(Qt::Key_Escape);
    EXPECT_TRUE(window.quitSeen());
}

}  // namespace
}  // namespace game_test
