// SPDX-License-Identifier: MIT
// A whole level replayed from a recording of real key events, tick by tick.
#include "tests/game/replay.h"

#include <gtest/gtest.h>

#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

TEST_F(GameTest, RecordedLevelZeroReplaysToItsScore) {
    Recording recording;
    ASSERT_TRUE(readRecording(TORVAN_SOURCE_DIR "/tests/fixtures/replays/level0.txt", &recording));
    const ReplayResult& recorded = recording.result;
    // The recording itself must be a plausible game: level 0 cleared, every block of the low wall
    // (one hit each) scored at 5 points or, after a touch of the bottom, 2.
    ASSERT_EQ(recorded.phase, PhaseLevelIntro);
    ASSERT_EQ(recorded.levelIndex, 1);
    ASSERT_EQ(recorded.blocksLeft, 0);
    ASSERT_LE(recorded.score, 32 * 5);
    ASSERT_GE(recorded.score, 2);
    bool decomposes = false;
    for (int fives = 0; fives * 5 <= recorded.score; ++fives)
        decomposes |= (recorded.score - 5 * fives) % 2 == 0;
    ASSERT_TRUE(decomposes);

    writeSettings();
    openGame();
    ReplayDriver driver(*game, window);
    driver.startLevelZero();
    size_t next = 0;
    int tick = 0;
    for (; tick < recorded.ticks && view().phase() == PhasePlaying; ++tick) {
        while (next < recording.events.size() && recording.events[next].tick == tick)
            driver.send(recording.events[next++]);
        driver.tick();
    }
    EXPECT_EQ(next, recording.events.size());
    EXPECT_EQ(driver.result(tick), recorded);
    // The next intro is on the screen: the level 1 picture is missing, so the green gradient.
    EXPECT_EQ(windowPel(0, 0), qRgb(0, 255, 0));
}

}  // namespace
}  // namespace game_test
