// One tick of one ball, in six stages: motion time, cushions, pockets,
// contacts, movement, clamping. Balls 1 (white) and 6 (black) differ only
// where a pocket counts them; ball 5 moves in whole pixels.
#include "../game/game.h"
#include "../game/numeric.h"
#include "geometry.h"

namespace dulmar {

namespace {
constexpr double kMotionTicks = 180;   // a run lasts ceil(180 / Damping) ticks
constexpr double kCushionFactor = -0.8;
constexpr double kMoveFactor = 0.8;
constexpr std::int16_t kPocketHoldTicks = 50;
}  // namespace

void Game::Timer_Timer(int n) {
    if (inMessageBox_) return;

    // 1. Motion time. The white ball's first tick of a run erases the cue line.
    auto& moveTicks = s_.moveTicks(n);
    moveTicks = saturatingIncrement(moveTicks);
    if (n == kCueBall && moveTicks == 1) ws_.clearDrawing();
    const float bound = toSingle(kMotionTicks / s_.Damping);
    if (moveTicks >= bound) {
        ws_.setTimerEnabled(n, false);
        moveTicks = 0;
        s_.velX(n) = 0;
        s_.velY(n) = 0;
    }

    // 2. Cushions, both tested on the position at the start of the tick.
    if (OnTopOrBottomCushion(ws_.shapeLeft(n), ws_.shapeTop(n)))
        s_.velY(n) = toSingle(kCushionFactor * s_.velY(n));
    if (OnSideCushion(ws_.shapeLeft(n), ws_.shapeTop(n)))
        s_.velX(n) = toSingle(kCushionFactor * s_.velX(n));

    // 3. Pockets, in order; a ball parked by one is in no later zone.
    for (int p = 1; p <= kPockets; ++p) {
        if (!InPocketZone(p, ws_.shapeLeft(n), ws_.shapeTop(n))) continue;
        const Point park = ParkingPoint(p);
        ws_.moveShape(n, park.left, park.top);
        if (!ws_.timerEnabled(n)) ws_.setTimerEnabled(n, true);
        auto& pocketTicks = s_.pocketTicks(n);
        pocketTicks = saturatingIncrement(pocketTicks);
        if (pocketTicks < kPocketHoldTicks) continue;

        if (n == kCueBall) {
            ws_.setShapeVisible(n, false);
            ws_.setTimerEnabled(n, false);
            pocketTicks = 0;
            writeBallsLeft();
            ws_.setText(TextId::lblinfo, "The white ball is gone!!! ");
            ws_.setText(TextId::lblinfo, ws_.text(TextId::lblinfo) + "Click OK to start a new game.");
            showEndOfGame("Please try again!");
            return;
        }
        if (s_.pocketFlag(n, p) != 0) continue;
        ws_.setShapeVisible(n, false);
        ws_.setTimerEnabled(n, false);
        pocketTicks = 0;
        s_.BallsLeft = saturatingDecrement(s_.BallsLeft);
        writeBallsLeft();
        s_.pocketFlag(n, p) = 1;
        if (n == kBlackBall) {
            ws_.setText(TextId::lblinfo, "The black ball is gone!!! ");
            ws_.setText(TextId::lblinfo,
                        ws_.text(TextId::lblinfo) +
                            "Select New Game from the menu or press F2 to start a new game.");
            if (s_.BallsLeft == 0) {
                showEndOfGame("You Won!!!");
                return;
            }
        }
    }

    // 4. Contacts.
    CheckContacts(n);

    // 5. Movement from the snapshot, 0.8 of the velocity per tick.
    s_.setBallX(n, s_.ballX(n) + s_.velX(n) * kMoveFactor);
    s_.setBallY(n, s_.ballY(n) + s_.velY(n) * kMoveFactor);
    ws_.moveShape(n, toSingle(s_.ballX(n)), toSingle(s_.ballY(n)));

    // 6. Clamp back onto the cushion lines.
    ClampToCushions(ws_, n);
}

}  // namespace dulmar
