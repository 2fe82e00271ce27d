#include <array>
#include <cmath>

#include "game/game.h"
#include "game/numeric.h"

namespace dulmar {

// The lower-numbered ball's tick always tests a pair; the higher-numbered
// ball's tick tests it only while the lower one's timer is stopped, so two
// running balls register their contact once per tick of the lower ball.
void Game::checkContacts(int n) {
    // The snapshot, also kept here as the doubles every sum below starts from.
    std::array<double, kBalls + 1> x{}, y{};
    for (int m = 1; m <= kBalls; ++m) {
        s_.setBallX(m, ball(m).left);
        s_.setBallY(m, ball(m).top);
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
        s_.pairDX[i] = toSingle(ax);
        s_.pairDY[i] = toSingle(ay);
        const double dx = s_.pairDX[i];
        const double dy = s_.pairDY[i];
        s_.pairDist[i] = toSingle(std::sqrt(dx * dx + dy * dy));
        if (!(s_.pairDist[i] <= table::kContactDistance)) continue;
        if (m < n && timer(m).enabled) continue;

        s_.damping = saturatingIncrement(s_.damping);
        if (s_.shotCount == 1) s_.damping = 4;
        const double d = s_.damping;
        s_.velX(a) = toSingle(ax / d);
        s_.velY(a) = toSingle(ay / d);
        s_.velX(b) = toSingle(-ax / d);
        s_.velY(b) = toSingle(-ay / d);
        wakeBall(m);
    }
}

}  // namespace dulmar
