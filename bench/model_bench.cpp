// SPDX-License-Identifier: MIT
// Cost of the simulation step and of the longest fast forward, and the heap allocations made while
// a level plays (counted by this binary's own global operator new; any is an error).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "model/playfield.h"

namespace {
long long allocations = 0;
}

// Out of line, so that the compiler never sees malloc's pointer meet operator delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return operator new(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

void startPlay(Playfield& field, int level) {
    field.setupLevel(level);
    field.parkBall();
    field.controlPaddle(ActionPress, CommandLaunch);
    field.controlPaddle(ActionRelease, CommandLaunch);
}

void reportAllocations(benchmark::State& state, long long during) {
    state.counters["allocations"] = static_cast<double>(during);
    if (during != 0) state.SkipWithError("heap allocation while a level plays");
}

// The ball in play from its launch on; a lost ball or a cleared level is set up again (that
// setup's allocation is not counted as play).
void BM_Step(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Playfield field;
    startPlay(field, level);
    long long setupAllocations = 0;
    long long restarts = 0;
    unsigned steps = 0;
    const long long before = allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(field.step());
        if (field.levelNumber < 0 || ((++steps & 1023) == 0 && field.query(QueryBlocksLeft) == 0)) {
            const long long a = allocations;
            startPlay(field, level);
            setupAllocations += allocations - a;
            ++restarts;
        }
    }
    reportAllocations(state, allocations - before - setupAllocations);
    state.counters["restarts"] = static_cast<double>(restarts);
    // One block array per setup: shows that the counting sees the allocations there are.
    state.counters["setupAllocations"] = static_cast<double>(setupAllocations);
}
BENCHMARK(BM_Step)->DenseRange(0, 4)->ArgName("type");

// One step in which the ball meets the top of the paddle at an angle: the round bounce and the
// separation from the paddle, the most expensive kind of step.
void BM_StepWithPaddleContact(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Playfield field;
    startPlay(field, level);
    const long long before = allocations;
    for (auto _ : state) {
        field.ball.life = 2;
        field.ball.x = field.paddle.x - 2000 - 300;
        field.ball.y = field.paddle.y + 5000 + 300;
        field.ball.vx = 300;
        field.ball.vy = -300;
        field.paddle.vy = 0;
        benchmark::DoNotOptimize(field.step());
    }
    reportAllocations(state, allocations - before);
}
BENCHMARK(BM_StepWithPaddleContact)->DenseRange(0, 4)->ArgName("type");

// The longest fast forward: the ball flies level between the side walls below the wall and never
// comes down, so the 10000-step bound ends it.
void BM_FastForwardLongest(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Playfield field;
    startPlay(field, level);
    field.ball.x = 10000;
    field.ball.y = 50000;
    field.ball.vx = field.ball.speed;
    field.ball.vy = 0;
    field.pushRight = 1;  // one unit per step: the paddle counts the steps
    const int startX = field.paddle.x;
    field.fastForward();
    if (field.paddle.x - startX != 10000 || field.query(QueryBlocksLeft) != field.blockCount) {
        state.SkipWithError("the fast forward did not run its 10000 steps in flight");
        return;
    }
    field.pushRight = 0;
    const long long before = allocations;
    for (auto _ : state) field.fastForward();
    reportAllocations(state, allocations - before);
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * 10000);
}
BENCHMARK(BM_FastForwardLongest)->Arg(0)->Arg(4)->ArgName("type")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
