// SPDX-License-Identifier: MIT
// The long soak of the model: every level type under random steering, two seeds, and per run the
// step ends with a body outside the field.
//   model_soak [STEPS_PER_RUN]   (default 2000000)
#include <cstdio>
#include <cstdlib>

#include "tests/model/soak.h"

int main(int argc, char** argv) {
    const long long steps = argc > 1 ? std::atoll(argv[1]) : 2000000;
    if (steps <= 0) {
        std::fprintf(stderr, "usage: %s [STEPS_PER_RUN]\n", argv[0]);
        return 2;
    }
    long long outside = 0;
    std::printf(
        "type seed    steps  paddle-box  paddle-centre  ball-centre  worst-paddle  worst-ball  "
        "longest-run\n");
    for (int type = 0; type < 5; ++type) {
        for (unsigned seed : {1u, 2u}) {
            const SoakCounts c = soakLevel(type, seed, steps);
            std::printf("%4d %4u %8lld %11lld %14lld %12lld %13d %11d %12lld\n", type, seed, c.steps,
                        c.paddleBoxOutside, c.paddleCentreOutside, c.ballCentreOutside, c.paddleWorst,
                        c.ballWorst, c.longestRun);
            if (c.firstStep >= 0) {
                std::printf(
                    "          first at step %lld: ball (%d, %d) velocity (%d, %d), paddle (%d, %d)\n",
                    c.firstStep, c.firstBallX, c.firstBallY, c.firstBallVx, c.firstBallVy, c.firstPaddleX,
                    c.firstPaddleY);
            }
            outside += c.paddleBoxOutside + c.ballCentreOutside;
        }
    }
    std::printf("step ends with a body outside the field: %lld\n", outside);
    return outside == 0 ? 0 : 1;
}
