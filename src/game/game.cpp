#include "game/game.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace dulmar {

namespace {

constexpr std::uint32_t kCueLineColour = 0xFFFFFF;

}  // namespace

Game::Game() {
    // A cue line and a few more at most: reserved so a shot never allocates.
    table_.lines.reserve(8);
    newGame();
}

void Game::moveBall(int n, float left, float top) {
    Ball& b = table_.balls[idx(n)];
    if (b.left == left && b.top == top) return;
    b.left = left;
    b.top = top;
    changes_.balls |= static_cast<std::uint16_t>(1u << (n - 1));
}

void Game::placeBall(int n, float left, float top) { moveBall(n, left, top); }

void Game::setBallVisible(int n, bool visible) {
    Ball& b = table_.balls[idx(n)];
    if (b.visible == visible) return;
    b.visible = visible;
    changes_.balls |= static_cast<std::uint16_t>(1u << (n - 1));
}

void Game::setText(TextId id, std::string value) {
    std::string& t = table_.texts[static_cast<std::size_t>(id)];
    if (t == value) return;
    t = std::move(value);
    changes_.texts |= static_cast<std::uint8_t>(1u << static_cast<int>(id));
}

void Game::drawLine(float x1, float y1, float x2, float y2, std::uint32_t rgb) {
    table_.lines.push_back({x1, y1, x2, y2, rgb});
    changes_.lines = true;
}

void Game::clearDrawing() {
    if (table_.lines.empty()) return;
    table_.lines.clear();
    linesGeneration_ = newLinesGeneration();
    changes_.lines = true;
}

// Counted across every game in the program, so that a game put in another's
// place never takes over the other's value.
std::uint64_t Game::newLinesGeneration() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Game::writeInstructions() {
    // Written in two steps, the second appended to what the first left.
    setText(TextId::Info, "Double-click behind the white ball to shoot. ");
    setText(TextId::Info, text(TextId::Info) + "Distance from the ball increases shot strength and length.");
}

void Game::writeShots() { setText(TextId::Shots, "Shots : " + std::to_string(s_.shotCount)); }

void Game::writeBallsLeft() { setText(TextId::BallsLeft, "Balls left : " + std::to_string(s_.ballsLeft)); }

void Game::newGame() {
    ++gamesBegun_;
    for (int n = 1; n <= kBalls; ++n) setTimerEnabled(n, false);
    s_.moveTickCounts.fill(0);
    s_.pocketTickCounts.fill(0);
    for (auto& row : s_.pocketFlags) row.fill(0);
    writeInstructions();
    for (int n = 1; n <= kBalls; ++n) {
        moveBall(n, table::kRack[idx(n)].left, table::kRack[idx(n)].top);
        setBallVisible(n, true);
    }
    s_.shotCount = 0;
    s_.ballsLeft = 9;
    s_.damping = 1;
    writeShots();
    writeBallsLeft();
    // Everything is reported, so a front end redraws the whole table from
    // the changes alone, at the start as after any game.
    changes_.balls = (1u << kBalls) - 1;
    changes_.texts = (1u << kTexts) - 1;
    changes_.lines = true;
}

void Game::aim(float x, float y) {
    s_.mouseX = x;
    s_.mouseY = y;
}

void Game::shoot() {
    s_.pocketTickCounts.fill(0);
    for (int n = 1; n <= kBalls; ++n) setTimerEnabled(n, false);
    s_.damping = 1;
    s_.shotCount = saturatingIncrement(s_.shotCount);
    writeShots();
    happened(Event::Kind::Shot, 0, s_.shotCount);

    s_.setBallX(kCueBall, ball(kCueBall).left);
    s_.setBallY(kCueBall, ball(kCueBall).top);
    // Away from the pointer, a fifth of its distance from the centre, taken
    // down to a whole number (floor, also for negative values).
    const double bx = s_.ballX(kCueBall);
    const double by = s_.ballY(kCueBall);
    s_.velX(kCueBall) = toSingle(std::floor((bx + table::kBallCentre - s_.mouseX) / 5));
    s_.velY(kCueBall) = toSingle(std::floor((by + table::kBallCentre - s_.mouseY) / 5));
    // Signed on purpose: any shot up and to the left counts as weak.
    if (s_.velX(kCueBall) < 10 && s_.velY(kCueBall) < 10) s_.damping = 2;

    drawLine(s_.mouseX, s_.mouseY, toSingle(bx + table::kBallCentre), toSingle(by + table::kBallCentre),
             kCueLineColour);
    wakeBall(kCueBall);
}

void Game::acknowledgeEndBox() {
    if (!endBoxOpen()) return;
    endBoxText_ = nullptr;
    changes_.endBoxClosed = true;
    newGame();
}

namespace {

void act(Game& game, const Input& in) {
    switch (in.kind) {
        case Input::Kind::Time: break;
        case Input::Kind::Aim: game.aim(in.x, in.y); break;
        case Input::Kind::Shoot: game.shoot(); break;
        case Input::Kind::NewGame: game.newGame(); break;
        case Input::Kind::EndBoxClosed: game.acknowledgeEndBox(); break;
    }
}

}  // namespace

// Due ticks first, then the input: an event that a late event loop delivers
// never overtakes a tick that fell due before it.
Input Game::apply(const Input& in) {
    advanceTo(in.ms);
    act(*this, in);
    endShownCourse(in);
    Input applied = in;
    applied.ms = now_;
    return applied;
}

void Game::applyOnGameClock(const Input& in) {
    runUntil(in.ms);
    act(*this, in);
    endShownCourse(in);
}

void Game::endShownCourse(const Input& in) {
    // An aim moves no ball: the course shown goes on.
    if (in.kind == Input::Kind::Time || in.kind == Input::Kind::Aim) return;
    stopShowing();
    ++courseChanges_;
}

}  // namespace dulmar
