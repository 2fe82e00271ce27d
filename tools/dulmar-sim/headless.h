// The window system without a window: shapes, timers, texts, drawn lines
// and message boxes kept in memory, with a virtual clock in milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/window_system.h"

namespace dulmar {

struct Line {
    float x1, y1, x2, y2;
};

class HeadlessTable final : public WindowSystem {
public:
    struct Shape {
        float left = 0;
        float top = 0;
        bool visible = true;
    };
    struct Timer {
        bool enabled = false;
        int interval = 0;
        std::int64_t due = 0;  // next firing, valid while enabled with interval > 0
    };

    // Called for every message box, which is answered with OK at once.
    std::function<void(std::string_view text, std::string_view title)> onMessageBox;

    float shapeLeft(int ball) const override { return shapes_[idx(ball)].left; }
    float shapeTop(int ball) const override { return shapes_[idx(ball)].top; }
    void moveShape(int ball, float left, float top) override {
        shapes_[idx(ball)].left = left;
        shapes_[idx(ball)].top = top;
    }
    bool shapeVisible(int ball) const override { return shapes_[idx(ball)].visible; }
    void setShapeVisible(int ball, bool visible) override { shapes_[idx(ball)].visible = visible; }

    bool timerEnabled(int ball) const override { return timers_[idx(ball)].enabled; }
    void setTimerEnabled(int ball, bool enabled) override;
    int timerInterval(int ball) const override { return timers_[idx(ball)].interval; }
    void setTimerInterval(int ball, int milliseconds) override;

    std::string text(TextId id) const override { return texts_[static_cast<std::size_t>(id)]; }
    void setText(TextId id, std::string_view value) override {
        texts_[static_cast<std::size_t>(id)].assign(value);
    }

    void drawLine(float x1, float y1, float x2, float y2, unsigned /*rgb*/) override {
        lines_.push_back({x1, y1, x2, y2});
    }
    void clearDrawing() override { lines_.clear(); }

    void messageBox(std::string_view text, std::string_view title) override {
        if (onMessageBox) onMessageBox(text, title);
    }

    // Advances the clock by ms, firing every due tick of every enabled ball
    // timer on the way, through game.Timer_Timer.
    void run(Game& game, std::int64_t ms);
    // True when no ball timer would ever fire again.
    bool idle() const;

    std::int64_t now() const { return now_; }
    const std::vector<Line>& lines() const { return lines_; }
    const Timer& timer(int ball) const { return timers_[idx(ball)]; }

private:
    static std::size_t idx(int ball) { return static_cast<std::size_t>(ball - 1); }

    std::array<Shape, kBalls> shapes_{};
    std::array<Timer, kBalls> timers_{};
    std::array<std::string, 3> texts_{};
    std::vector<Line> lines_;
    std::int64_t now_ = 0;
};

}  // namespace dulmar
