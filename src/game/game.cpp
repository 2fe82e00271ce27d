#include "game.h"

#include <cmath>
#include <string>

#include "numeric.h"

namespace dulmar {

namespace {

struct RackPlace {
    float left;
    float top;
};

// Ball 1 (white) 104 pixels below the black ball, and the nine object balls
// in a tilted three-by-three block: neighbours are sqrt(320) apart, just
// over the contact distance, so a fresh rack never touches.
constexpr std::array<RackPlace, kBalls> kRack{{
    {152, 360}, {128, 264}, {160, 280}, {144, 232}, {176, 248},
    {152, 256}, {144, 272}, {136, 248}, {168, 264}, {160, 240},
}};

constexpr unsigned kCueLineColour = 0xFFFFFF;

}  // namespace

void Game::writeInstructions() {
    ws_.setText(TextId::lblinfo, "Double-click behind the white ball to shoot. ");
    ws_.setText(TextId::lblinfo, ws_.text(TextId::lblinfo) +
                                     "Distance from the ball increases shot strength and length.");
}

void Game::writeBallsLeft() {
    ws_.setText(TextId::Text2, "Balls left : " + std::to_string(s_.BallsLeft));
}

void Game::Form_Load() {
    for (int n = 1; n <= kBalls; ++n) ws_.setTimerEnabled(n, false);
    s_.MoveTicks.fill(0);
    s_.PocketTicks.fill(0);
    for (auto& row : s_.PocketFlag) row.fill(0);
    s_.ShotCount = 0;
    s_.BallsLeft = 9;
    s_.Damping = 1;
    writeInstructions();
    NewGame();
}

void Game::NewGame() {
    for (int n = 1; n <= kBalls; ++n) ws_.setTimerEnabled(n, false);
    s_.MoveTicks.fill(0);
    s_.PocketTicks.fill(0);
    for (auto& row : s_.PocketFlag) row.fill(0);
    writeInstructions();
    for (int n = 1; n <= kBalls; ++n) {
        const RackPlace& r = kRack[static_cast<std::size_t>(n - 1)];
        ws_.moveShape(n, r.left, r.top);
        ws_.setShapeVisible(n, true);
    }
    s_.ShotCount = 0;
    s_.BallsLeft = 9;
    s_.Damping = 1;
    ws_.setText(TextId::Text1, "Shots : " + std::to_string(s_.ShotCount));
    writeBallsLeft();
}

void Game::PicBk_MouseMove(std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y) {
    s_.MouseX = x;
    s_.MouseY = y;
}

void Game::PicBk_DBLClick() {
    s_.PocketTicks.fill(0);
    for (int n = 1; n <= kBalls; ++n) ws_.setTimerEnabled(n, false);
    s_.Damping = 1;
    s_.ShotCount = saturatingIncrement(s_.ShotCount);
    ws_.setText(TextId::Text1, "Shots : " + std::to_string(s_.ShotCount));

    s_.setBallX(kCueBall, ws_.shapeLeft(kCueBall));
    s_.setBallY(kCueBall, ws_.shapeTop(kCueBall));
    // Away from the pointer, a fifth of its distance from the centre, taken
    // down to a whole number (floor, also for negative values).
    const double bx = s_.ballX(kCueBall);
    const double by = s_.ballY(kCueBall);
    s_.velX(kCueBall) = toSingle(std::floor((bx + 8.5 - s_.MouseX) / 5));
    s_.velY(kCueBall) = toSingle(std::floor((by + 8.5 - s_.MouseY) / 5));
    // Signed on purpose: any shot up and to the left counts as weak.
    if (s_.velX(kCueBall) < 10 && s_.velY(kCueBall) < 10) s_.Damping = 2;

    ws_.drawLine(s_.MouseX, s_.MouseY, toSingle(bx + 8.5), toSingle(by + 8.5), kCueLineColour);
    ws_.setTimerInterval(kCueBall, kTimerPeriodMs);
    ws_.setTimerEnabled(kCueBall, true);
}

void Game::showEndOfGame(const char* text) {
    inMessageBox_ = true;
    ws_.messageBox(text, "Dulmar");
    inMessageBox_ = false;
    NewGame();
}

}  // namespace dulmar
