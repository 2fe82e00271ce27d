// libFuzzer target: random event streams against the rules. The first byte
// picks the mode: a player's game (input and time only), whose invariants
// are checked after every event, or any state at all (every variable set to
// any value, non-finite floats too, timers and boxes handled out of turn),
// where only the sanitizers and the schedule's own promises are checked.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "game/game.h"
#include "game/invariants.h"

namespace {

// Virtual time one input may run, so that a long run is cut short instead
// of reported as a time-out.
constexpr std::int64_t kTimeBudgetMs = 60'000;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::array<std::int64_t, 8> kOddReadings{
    kMax, kMin, -1, 0, dulmar::kEndOfTimeMs, dulmar::kEndOfTimeMs + 1, 1'000'000'000'000'000, kMax - 19};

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
    std::int16_t int16() { return static_cast<std::int16_t>(word()); }
    // Anywhere on or around the table, with fractions: -200 .. 600 pixels.
    float coordinate() { return -200.0f + static_cast<float>(word()) * (800.0f / 65535.0f); }
    // Any 32-bit float at all: NaN, infinities, denormals.
    float anyFloat() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

// Bit for bit, so that a NaN position equals itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

[[noreturn]] void broken(const char* what, int op) {
    std::fprintf(stderr, "broken after op %d: %s\n", op, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dulmar::Game game;
    Reader in{data, size};
    const bool anyState = in.byte() % 2 == 1;
    std::int64_t spent = 0;
    std::int64_t frontEnd = 0;
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        const int ball = 1 + in.byte() % dulmar::kBalls;
        const int kind = anyState ? op % 18 : op % 8;
        const std::int64_t before = game.now();
        switch (kind) {
            // The player's input, as the front ends hand it in: a record on
            // the front end's clock.
            case 0: {
                const float x = in.coordinate();
                game.apply(dulmar::Input::aim(frontEnd, x, in.coordinate()));
                break;
            }
            case 1: game.apply(dulmar::Input::shoot(frontEnd)); break;
            case 2: game.apply(dulmar::Input::newGame(frontEnd)); break;
            case 3: {
                const std::int64_t ms = std::min<std::int64_t>(in.word(), kTimeBudgetMs - spent);
                spent += ms;
                game.runUntil(game.now() + ms);
                break;
            }
            case 4: {
                // The front end's clock: on time, late, or any reading at all,
                // far ahead and backwards too; the rules catch up at most
                // 100 ms whatever it says.
                const std::uint8_t pick = in.byte();
                if (pick < 16) {
                    frontEnd = kOddReadings[pick % kOddReadings.size()];
                } else {
                    const std::int64_t ms = std::min<std::int64_t>(in.word(), kTimeBudgetMs - spent);
                    spent += ms;
                    frontEnd = frontEnd > kMax - ms ? kMax : frontEnd + ms;
                }
                game.apply(dulmar::Input::time(frontEnd));
                break;
            }
            case 5: game.apply(dulmar::Input::endBoxClosed(frontEnd)); break;
            case 6: game.placeBall(ball, in.coordinate(), in.coordinate()); break;
            case 7: game.wakeBall(ball); break;
            // Any state from here on.
            case 8: {
                const bool open = game.endBoxOpen();
                const dulmar::Ball b = game.ball(ball);
                game.tickBall(ball);
                const dulmar::Ball& after = game.ball(ball);
                if (open && (!sameBits(after.left, b.left) || !sameBits(after.top, b.top) ||
                             after.visible != b.visible))
                    broken("a tick ran while the game-end box was open", op);
                break;
            }
            case 9: game.placeBall(ball, in.anyFloat(), in.anyFloat()); break;
            case 10: game.setBallVisible(ball, in.byte() % 2 == 1); break;
            case 11: game.setTimerEnabled(ball, in.byte() % 2 == 1); break;
            case 12: game.setTimerPeriod(ball, in.byte() % 45); break;
            case 13:
                game.state().velX(ball) = in.anyFloat();
                game.state().velY(ball) = in.anyFloat();
                break;
            case 14:
                game.state().moveTicks(ball) = in.int16();
                game.state().pocketTicks(ball) = in.int16();
                break;
            case 15: {
                auto& s = game.state();
                const int which = in.byte() % 3;
                (which == 0 ? s.shotCount : which == 1 ? s.ballsLeft : s.damping) = in.int16();
                break;
            }
            case 16:
                if (ball >= 2) game.state().pocketFlag(ball, 1 + in.byte() % dulmar::kPockets) = in.int16();
                break;
            case 17:
                game.state().mouseX = in.anyFloat();
                game.state().mouseY = in.anyFloat();
                break;
        }
        if (game.now() < before) broken("the clock went back", op);
        if (game.nextDue() < game.now()) broken("a tick due in the past was left waiting", op);
        if (game.endBoxOpen() && game.nextDue() != dulmar::kNever)
            broken("a tick is due while the game-end box is open", op);
        if (!anyState) {
            const std::string why = dulmar::checkInvariants(game);
            if (!why.empty()) broken(why.c_str(), op);
        }
    }
    return 0;
}
