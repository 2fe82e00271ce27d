#include <array>
#include <cmath>

#include "../game/game.h"
#include "../game/numeric.h"

namespace dulmar {

namespace {
constexpr double kContactDistance = 17;  // the balls' diameter
}

// The lower-numbered ball's tick always tests a pair; the higher-numbered
// ball's tick tests it only while the lower one's timer is stopped, so two
// running balls register their contact once per tick of the lower ball.
void Game::CheckContacts(int n) {
    // The snapshot, also kept here as the doubles every sum below starts from.
    std::array<double, kBalls + 1> x{}, y{};
    for (int m = 1; m <= kBalls; ++m) {
        s_.setBallX(m, ws_.shapeLeft(m));
        s_.setBallY(m, ws_.shapeTop(m));
        x[static_cast<std::size_t>(m)] = s_.ballX(m);
        y[static_cast<std::size_t>(m)] = s_.ballY(m);
    }
    for (int m = 1; m <= kBalls; ++m) {
        if (m == n) continue;
        const int a = m < n ? m : n;
        const int b = m < n ? n : m;
        const auto i = static_cast<std::size_t>(pairIndex(a, b));
        const double ax = x[static_cast<std::size_t>(a)] - x[static_cast<std::size_t>(b)];
        const double ay = y[static_cast<std::size_t>(a)] - y[static_cast<std::size_t>(b)];
        s_.PairDX[i] = toSingle(ax);
        s_.PairDY[i] = toSingle(ay);
        const double dx = s_.PairDX[i];
        const double dy = s_.PairDY[i];
        s_.PairDist[i] = toSingle(std::sqrt(dx * dx + dy * dy));
        if (!(s_.PairDist[i] <= kContactDistance)) continue;
        if (m < n && ws_.timerEnabled(m)) continue;

        s_.Damping = saturatingIncrement(s_.Damping);
        if (s_.ShotCount == 1) s_.Damping = 4;
        const double d = s_.Damping;
        s_.velX(a) = toSingle(ax / d);
        s_.velY(a) = toSingle(ay / d);
        s_.velX(b) = toSingle(-ax / d);
        s_.velY(b) = toSingle(-ay / d);
        ws_.setTimerInterval(m, kTimerPeriodMs);
        ws_.setTimerEnabled(m, true);
    }
}

}  // namespace dulmar
