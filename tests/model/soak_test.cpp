// SPDX-License-Identifier: MIT
#include "tests/model/soak.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Random steering for 100000 steps per level type and seed: no step may end with the paddle's box or
// the ball's centre outside the field. (The long run is bench/model_soak.)
struct SoakCase {
    int level;
    unsigned seed;
};

class Soak : public testing::TestWithParam<SoakCase> {};

TEST_P(Soak, NoStepEndsWithABodyOutsideTheField) {
    const SoakCase& c = GetParam();
    const SoakCounts counts = soakLevel(c.level, c.seed, 100000);
    EXPECT_EQ(counts.steps, 100000);
    EXPECT_EQ(counts.paddleBoxOutside, 0) << "worst " << counts.paddleWorst << " units";
    EXPECT_EQ(counts.ballCentreOutside, 0) << "worst " << counts.ballWorst << " units";
    EXPECT_EQ(counts.firstStep, -1) << "first at step " << counts.firstStep << ": ball (" << counts.firstBallX
                                    << ", " << counts.firstBallY << ") velocity (" << counts.firstBallVx
                                    << ", " << counts.firstBallVy << "), paddle (" << counts.firstPaddleX
                                    << ", " << counts.firstPaddleY << ")";
}

INSTANTIATE_TEST_SUITE_P(Levels, Soak,
                         testing::Values(SoakCase{0, 1}, SoakCase{1, 1}, SoakCase{2, 1}, SoakCase{3, 1},
                                         SoakCase{4, 1}, SoakCase{0, 2}, SoakCase{1, 2}, SoakCase{2, 2},
                                         SoakCase{3, 2}, SoakCase{4, 2}),
                         [](const testing::TestParamInfo<SoakCase>& test) {
                             return "Type" + std::to_string(test.param.level) + "Seed" +
                                    std::to_string(test.param.seed);
                         });

}  // namespace
