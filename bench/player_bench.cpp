// The computer player's hint, as the skins ask for it: from the rack and
// from a table mid-game, on one thread and on all of the machine's, and in
// the page's slices; with the shots it played.
#include <benchmark/benchmark.h>

#include "game/game.h"
#include "player/player.h"

namespace {

using dulmar::Game;
namespace player = dulmar::player;

// A table mid-game: after the rack's best break and two more hints.
Game midGame() {
    Game g;
    for (int i = 0; i < 3; ++i) player::play(g, player::hint(g).shot, &g);
    return g;
}

void hintOn(benchmark::State& st, const Game& g) {
    const auto threads = static_cast<unsigned>(st.range(0));
    std::size_t tried = 0;
    for (auto _ : st) {
        const player::Hint h = player::hint(g, threads);
        tried = h.tried;
        benchmark::DoNotOptimize(h.shot.aimX);
    }
    st.counters["shots"] = static_cast<double>(tried);
}

void BM_HintFromTheRack(benchmark::State& st) { hintOn(st, Game()); }
void BM_HintMidGame(benchmark::State& st) { hintOn(st, midGame()); }
BENCHMARK(BM_HintFromTheRack)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HintMidGame)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page's way: eight shots a call, as its slices take them.
void BM_HintInSlices(benchmark::State& st) {
    const Game g;
    std::size_t calls = 0;
    for (auto _ : st) {
        player::HintSearch search(g);
        calls = 0;
        while (!search.advance(8)) ++calls;
        benchmark::DoNotOptimize(search.result().shot.aimX);
    }
    st.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_HintInSlices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
