// One tick of one ball, in six stages: motion time, cushions, pockets,
// contacts, movement, clamping. Balls 1 (white) and 6 (black) differ only
// where a pocket counts them; ball 5 moves in whole pixels.
#include "game/game.h"
#include "game/numeric.h"
#include "table/geometry.h"

namespace dulmar {

namespace {
constexpr double kMotionTicks = 180;  // a run lasts ceil(180 / damping) ticks
constexpr double kCushionFactor = -0.8;
constexpr double kMoveFactor = 0.8;
constexpr std::int16_t kPocketHoldTicks = 50;
}  // namespace

void Game::tickBall(int n) {
    // The table stands still while the game-end box is up.
    if (endBoxOpen()) return;

    // 1. Motion time. The white ball's first tick of a run erases the cue line.
    auto& moveTicks = s_.moveTicks(n);
    moveTicks = saturatingIncrement(moveTicks);
    if (n == kCueBall && moveTicks == 1) clearDrawing();
    const float bound = toSingle(kMotionTicks / s_.damping);
    if (moveTicks >= bound) {
        setTimerEnabled(n, false);
        moveTicks = 0;
        s_.velX(n) = 0;
        s_.velY(n) = 0;
    }

    // 2. Cushions, both tested on the position at the start of the tick.
    const Ball& b = ball(n);
    if (onTopOrBottomCushion(b.left, b.top)) s_.velY(n) = toSingle(kCushionFactor * s_.velY(n));
    if (onSideCushion(b.left, b.top)) s_.velX(n) = toSingle(kCushionFactor * s_.velX(n));

    // 3. Pockets, in order; a ball parked by one is in no later zone.
    for (int p = 1; p <= kPockets; ++p) {
        if (!inPocketZone(p, b.left, b.top)) continue;
        const Point park = parkingPoint(p);
        moveBall(n, park.left, park.top);
        if (!timer(n).enabled) setTimerEnabled(n, true);
        auto& pocketTicks = s_.pocketTicks(n);
        pocketTicks = saturatingIncrement(pocketTicks);
        if (pocketTicks < kPocketHoldTicks) continue;

        if (n == kCueBall) {
            setBallVisible(n, false);
            setTimerEnabled(n, false);
            pocketTicks = 0;
            writeBallsLeft();
            setText(TextId::Info, "The white ball is gone!!! ");
            setText(TextId::Info, text(TextId::Info) + "Click OK to start a new game.");
            openEndBox(kLostBoxText);
            happened(Event::Kind::Lost);
            return;
        }
        if (s_.pocketFlag(n, p) != 0) continue;
        setBallVisible(n, false);
        setTimerEnabled(n, false);
        pocketTicks = 0;
        s_.ballsLeft = saturatingDecrement(s_.ballsLeft);
        writeBallsLeft();
        s_.pocketFlag(n, p) = 1;
        happened(Event::Kind::BallSunk, n, s_.ballsLeft);
        if (n == kBlackBall) {
            setText(TextId::Info, "The black ball is gone!!! ");
            setText(TextId::Info,
                    text(TextId::Info) + "Select New Game from the menu or press F2 to start a new game.");
            if (s_.ballsLeft == 0) {
                openEndBox(kWonBoxText);
                happened(Event::Kind::Won, 0, s_.shotCount);
                return;
            }
            happened(Event::Kind::BlackSunkEarly, n);
        }
    }

    // 4. Contacts.
    checkContacts(n);

    // 5. Movement from the snapshot, 0.8 of the velocity per tick; 6. clamped
    // back onto the cushion lines.
    s_.setBallX(n, s_.ballX(n) + s_.velX(n) * kMoveFactor);
    s_.setBallY(n, s_.ballY(n) + s_.velY(n) * kMoveFactor);
    const Point moved = clampToCushions({toSingle(s_.ballX(n)), toSingle(s_.ballY(n))});
    moveBall(n, moved.left, moved.top);
}

}  // namespace dulmar
