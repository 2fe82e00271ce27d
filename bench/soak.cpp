// Long headless random play: dulmar-soak [BALL_TICKS] [SEED].
// Plays shots from random pointer positions, with the odd Game > New, until
// the given number of ball ticks has run; checks the invariants after every
// event and prints the tick rate and the resident memory at start and end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "game/game.h"
#include "game/invariants.h"

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const long long target = argc > 1 ? std::atoll(argv[1]) : 100'000'000LL;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(0, 315), y(0, 464);
    std::uniform_int_distribution<int> pause(1, 250), percent(0, 99);

    dulmar::Game game;
    long long ticks = 0, shots = 0, wins = 0, losses = 0;
    const long startKiB = residentKiB();
    long peakKiB = startKiB;
    const auto start = std::chrono::steady_clock::now();
    while (ticks < target) {
        if (percent(rng) == 0) game.newGame();
        game.aim(x(rng), y(rng));
        game.shoot();
        ++shots;
        // Let the shot run for a while, sometimes to rest, sometimes cut short.
        const int steps = percent(rng) < 70 ? 1000 : pause(rng);
        for (int i = 0; i < steps && game.nextDue() != dulmar::kNever; ++i) {
            for (int n = 1; n <= dulmar::kBalls; ++n) ticks += game.timer(n).enabled ? 1 : 0;
            game.runUntil(game.now() + 20);
            if (game.endBoxOpen()) {
                (game.endBoxText() == "You Won!!!" ? wins : losses)++;
                game.acknowledgeEndBox();
            }
        }
        const std::string broken = dulmar::checkInvariants(game);
        if (!broken.empty()) {
            std::fprintf(stderr, "dulmar-soak: invariant broken after %lld shots: %s\n", shots,
                         broken.c_str());
            return 1;
        }
        if (shots % 4096 == 0) {
            const long kib = residentKiB();
            if (kib > peakKiB) peakKiB = kib;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "ball_ticks %lld\nshots %lld\nwins %lld\nlosses %lld\nseconds %.2f\n"
        "ticks_per_second %.0f\nrss_start_kib %ld\nrss_peak_kib %ld\nrss_end_kib %ld\n",
        ticks, shots, wins, losses, seconds, static_cast<double>(ticks) / seconds, startKiB, peakKiB,
        residentKiB());
    return 0;
}
