// The cost of the rules alone: one ball tick with all ten balls rolling, and
// a whole shot from the rack until every timer has stopped.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine_setup.h"
#include "game/game.h"

// Every heap allocation of the process is counted, so the benchmark can
// show that a ball tick allocates nothing.
namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replaced operator new above is malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using dulmar::Game;

using dulmar::bench::runToRest;
using dulmar::bench::setUpRolling;

void BM_BallTick(benchmark::State& st) {
    Game game;
    setUpRolling(game);
    int n = 1;
    const long long allocationsBefore = g_allocations.load();
    for (auto _ : st) {
        game.state().moveTicks(n) = 0;  // keep it rolling
        game.tickBall(n);
        n = n == dulmar::kBalls ? 1 : n + 1;
    }
    benchmark::DoNotOptimize(game.state());
    st.SetItemsProcessed(st.iterations());
    st.counters["allocs_per_tick"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(st.iterations()));
}
BENCHMARK(BM_BallTick);

// The break from the rack, full strength, simulated to rest. Reports the
// virtual time simulated per real second as "speedup".
void BM_WholeShot(benchmark::State& st) {
    std::int64_t simulatedMs = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Game game;
        game.aim(150.5f, 463);
        st.ResumeTiming();
        game.shoot();
        runToRest(game);
        simulatedMs += game.now();
    }
    st.counters["simulated_ms"] =
        benchmark::Counter(static_cast<double>(simulatedMs) / static_cast<double>(st.iterations()));
    st.counters["speedup"] =
        benchmark::Counter(static_cast<double>(simulatedMs) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeShot)->Unit(benchmark::kMicrosecond);

// Ten balls rolling for 3.6 s: the goal's reference shot.
void BM_TenBallRun(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Game game;
        setUpRolling(game);
        st.ResumeTiming();
        runToRest(game);
        benchmark::DoNotOptimize(game.now());
    }
}
BENCHMARK(BM_TenBallRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
