// libFuzzer target: random event streams against the rules, with the
// invariants checked after every event. Build and run: tests/fuzz/run_fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game.h"
#include "headless.h"
#include "invariants.h"

namespace {

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    bool empty() const { return n == 0; }
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    // Anywhere on or around the table, with fractions: -200 .. 600 pixels.
    float coordinate() { return -200.0f + static_cast<float>(word()) * (800.0f / 65535.0f); }
    float velocity() { return -60.0f + static_cast<float>(word()) * (120.0f / 65535.0f); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dulmar::HeadlessTable table;
    dulmar::Game game(table);
    game.Form_Load();
    Reader in{data, size};
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        const int ball = 1 + in.byte() % dulmar::kBalls;
        switch (op % 8) {
        case 0: game.PicBk_MouseMove(0, 0, in.coordinate(), in.coordinate()); break;
        case 1: game.PicBk_DBLClick(); break;
        case 2: game.mnuNew_Click(); break;
        case 3: game.Timer_Timer(ball); break;
        case 4: table.run(game, in.byte() * 20 + in.byte() % 20); break;
        case 5: {
            const float l = in.coordinate();
            const float t = in.coordinate();
            table.moveShape(ball, l, t);
            break;
        }
        case 6:
            game.state().velX(ball) = in.velocity();
            game.state().velY(ball) = in.velocity();
            break;
        case 7:
            table.setTimerInterval(ball, dulmar::kTimerPeriodMs);
            table.setTimerEnabled(ball, true);
            break;
        }
        const std::string broken = dulmar::checkInvariants(game, table);
        if (!broken.empty()) {
            std::fprintf(stderr, "invariant broken after op %d: %s\n", op % 8, broken.c_str());
            std::abort();
        }
    }
    return 0;
}
