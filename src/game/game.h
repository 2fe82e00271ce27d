// The game's state and its event handlers.
//
// Everything runs on one thread as handlers that each run to their end. The
// window system (Qt or the headless driver) calls these handlers and shows
// what they set through the WindowSystem interface.
#pragma once

#include <array>
#include <cstdint>

#include "numeric.h"
#include "window_system.h"

namespace dulmar {

inline constexpr int kBalls = 10;
inline constexpr int kPockets = 6;
inline constexpr int kCueBall = 1;
inline constexpr int kBlackBall = 6;
// Ball 5's snapshot is kept in whole pixels, as two 16-bit Integers.
inline constexpr int kWholePixelBall = 5;
inline constexpr int kPairs = kBalls * (kBalls - 1) / 2;
inline constexpr int kTimerPeriodMs = 20;

// Index of the unordered pair {a, b}, a < b, in the order (1,2), (1,3), ...,
// (1,10), (2,3), ..., (9,10).
constexpr int pairIndex(int a, int b) {
    return (a - 1) * kBalls - (a - 1) * a / 2 + (b - a - 1);
}

// Integers are 16-bit signed, the rest 32-bit floats. Arrays are indexed
// from 0 for ball 1; use the accessors, which take the ball number.
struct GameState {
    std::array<std::array<std::int16_t, kPockets>, kBalls - 1> PocketFlag{};  // balls 2..10
    std::int16_t ShotCount = 0;
    std::int16_t BallsLeft = 0;
    std::int16_t Damping = 0;
    std::array<std::int16_t, kBalls> MoveTicks{};
    std::array<std::int16_t, kBalls> PocketTicks{};
    float MouseX = 0;
    float MouseY = 0;
    // Snapshot of each ball's left and top; ball 5's slots are unused, its
    // pair lives in Ball5X/Ball5Y.
    std::array<float, kBalls> BallXf{};
    std::array<float, kBalls> BallYf{};
    std::int16_t Ball5X = 0;
    std::int16_t Ball5Y = 0;
    std::array<float, kBalls> VelXs{};
    std::array<float, kBalls> VelYs{};
    std::array<float, kPairs> PairDX{};
    std::array<float, kPairs> PairDY{};
    std::array<float, kPairs> PairDist{};

    std::int16_t& pocketFlag(int ball, int pocket) { return PocketFlag[ball - 2][pocket - 1]; }
    std::int16_t pocketFlag(int ball, int pocket) const { return PocketFlag[ball - 2][pocket - 1]; }
    std::int16_t& moveTicks(int ball) { return MoveTicks[ball - 1]; }
    std::int16_t moveTicks(int ball) const { return MoveTicks[ball - 1]; }
    std::int16_t& pocketTicks(int ball) { return PocketTicks[ball - 1]; }
    std::int16_t pocketTicks(int ball) const { return PocketTicks[ball - 1]; }
    float& velX(int ball) { return VelXs[ball - 1]; }
    float velX(int ball) const { return VelXs[ball - 1]; }
    float& velY(int ball) { return VelYs[ball - 1]; }
    float velY(int ball) const { return VelYs[ball - 1]; }

    double ballX(int ball) const {
        return ball == kWholePixelBall ? Ball5X : static_cast<double>(BallXf[ball - 1]);
    }
    double ballY(int ball) const {
        return ball == kWholePixelBall ? Ball5Y : static_cast<double>(BallYf[ball - 1]);
    }
    // Stores into the variable's own type: float, or for ball 5 an Integer.
    void setBallX(int ball, double v) {
        if (ball == kWholePixelBall)
            Ball5X = roundToInt16(v);
        else
            BallXf[ball - 1] = toSingle(v);
    }
    void setBallY(int ball, double v) {
        if (ball == kWholePixelBall)
            Ball5Y = roundToInt16(v);
        else
            BallYf[ball - 1] = toSingle(v);
    }
};

class Game {
public:
    explicit Game(WindowSystem& ws) : ws_(ws) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    GameState& state() { return s_; }
    const GameState& state() const { return s_; }

    // Main window.
    void Form_Load();
    void NewGame();
    void mnuNew_Click() { NewGame(); }

    // The table: aiming and the shot.
    void PicBk_MouseMove(std::int16_t button, std::int16_t shift, float x, float y);
    void PicBk_DBLClick();

    // Ball n's timer fired (n = 1 .. 10): Timer1_Timer ... Timer10_Timer.
    void Timer_Timer(int ball);

    // The contact stage of ball n's tick.
    void CheckContacts(int ball);

    // True while a game-end message box is open: ticks that fall due then
    // are dropped, so the table stands still until the new game.
    bool inMessageBox() const { return inMessageBox_; }

private:
    void showEndOfGame(const char* text);
    void writeBallsLeft();
    void writeInstructions();

    WindowSystem& ws_;
    GameState s_;
    bool inMessageBox_ = false;
};

}  // namespace dulmar
