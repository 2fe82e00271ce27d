// The cost of the rules compiled to WebAssembly: the same three loops as the
// native engine_bench (one ball tick with ten balls rolling, the break from
// the rack to rest, ten balls rolling for a 3.6 s run), timed with the
// host's clock. Each loop runs in batches until a batch has lasted at least
// kMinBatchMs, then REPEATS batches of that size; each batch prints a line
//
//   NAME ns_per_item ITEMS
//
// and at the end "done". Run by bench/web/measure_web.py in Chromium (the
// lines go to Module.print), or by Node: `node engine_wasm.js [REPEATS]`.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../engine_setup.h"
#include "game/game.h"

namespace {

using dulmar::Game;

constexpr double kMinBatchMs = 300;

using dulmar::bench::runToRest;
using dulmar::bench::setUpRolling;

// Keeps the optimiser from dropping work whose result nobody reads.
volatile double g_sink = 0;

// BM_BallTick: the tick of ball 1, 2, ..., 10, 1, ... on one game.
double ballTicks(std::int64_t count) {
    Game game;
    setUpRolling(game);
    int n = 1;
    const double t0 = emscripten_get_now();
    for (std::int64_t i = 0; i < count; ++i) {
        game.state().moveTicks(n) = 0;  // keep it rolling
        game.tickBall(n);
        n = n == dulmar::kBalls ? 1 : n + 1;
    }
    const double t1 = emscripten_get_now();
    g_sink = g_sink + game.state().ballX(1);
    return t1 - t0;
}

// The set-ups (a new game, aimed; ten balls placed) are outside the timing,
// as the native benchmark pauses its timer for them: games are made ready
// in chunks, then a chunk is run in one timed stretch, long enough for the
// browser's coarse clock.
constexpr std::int64_t kChunk = 128;

template <typename SetUp, typename Run>
double chunked(std::int64_t count, SetUp setUp, Run run) {
    static Game games[kChunk];
    double spent = 0;
    for (std::int64_t done = 0; done < count; done += kChunk) {
        const std::int64_t size = count - done < kChunk ? count - done : kChunk;
        for (std::int64_t i = 0; i < size; ++i) setUp(games[i] = Game());
        const double t0 = emscripten_get_now();
        for (std::int64_t i = 0; i < size; ++i) run(games[i]);
        spent += emscripten_get_now() - t0;
        for (std::int64_t i = 0; i < size; ++i) g_sink = g_sink + static_cast<double>(games[i].now());
    }
    return spent;
}

// BM_WholeShot: the break, full strength, simulated to rest.
double wholeShots(std::int64_t count) {
    return chunked(
        count, [](Game& game) { game.aim(150.5f, 463); },
        [](Game& game) {
            game.shoot();
            runToRest(game);
        });
}

// BM_TenBallRun: ten balls rolling for 3.6 s.
double tenBallRuns(std::int64_t count) { return chunked(count, setUpRolling, runToRest); }

void measure(const char* name, double (*run)(std::int64_t), std::int64_t first, int repeats) {
    std::int64_t count = first;
    run(count);  // warm-up: the engine compiles the hot code optimised
    for (double ms = run(count); ms < kMinBatchMs; ms = run(count)) count *= 2;
    for (int r = 0; r < repeats; ++r) {
        const double ms = run(count);
        std::printf("%s %.3f %lld\n", name, ms * 1e6 / static_cast<double>(count),
                    static_cast<long long>(count));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    measure("BM_BallTick", ballTicks, 100'000, repeats);
    measure("BM_WholeShot", wholeShots, kChunk, repeats);
    measure("BM_TenBallRun", tenBallRuns, kChunk, repeats);
    std::printf("done\n");
    return 0;
}
