// The rules' window system, in Qt: ball shapes in a plain scene shown by
// the table view, ten ball timers, the three texts, the drawing surface and
// the message box.
#pragma once

#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <string>

#include "game/window_system.h"
#include "table_scene.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace dulmar {

class TableView;

class QtWindowSystem final : public WindowSystem {
public:
    struct Controls {
        TableView* table;
        QLineEdit* text1;
        QLineEdit* text2;
        QLabel* info;
        QWidget* window;  // parent of the message boxes
    };

    // The scene is the one the table view paints.
    QtWindowSystem(TableScene& scene, const Controls& controls);
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    // Called with the ball number at every tick of a ball timer.
    std::function<void(int ball)> onTick;
    // Shows a message box and returns when it is closed. Replaced by tests,
    // which must never block on a real one.
    std::function<void(const QString& text, const QString& title)> onMessageBox;

    float shapeLeft(int ball) const override { return scene_.ball(ball).left; }
    float shapeTop(int ball) const override { return scene_.ball(ball).top; }
    void moveShape(int ball, float left, float top) override;
    bool shapeVisible(int ball) const override { return scene_.ball(ball).visible; }
    void setShapeVisible(int ball, bool visible) override;

    bool timerEnabled(int ball) const override { return timer(ball).enabled; }
    void setTimerEnabled(int ball, bool enabled) override;
    int timerInterval(int ball) const override { return timer(ball).period; }
    void setTimerInterval(int ball, int milliseconds) override;

    std::string text(TextId id) const override { return texts_[static_cast<std::size_t>(id)]; }
    void setText(TextId id, std::string_view value) override;

    void drawLine(float x1, float y1, float x2, float y2, unsigned rgb) override;
    void clearDrawing() override;

    void messageBox(std::string_view text, std::string_view title) override;

    // Ball n's Qt timer (objectName "TimerN").
    const QTimer& qtTimer(int ball) const { return timer(ball).timer; }

private:
    struct BallTimer {
        QTimer timer;
        bool enabled = false;
        int period = 0;
    };
    BallTimer& timer(int ball) { return timers_[static_cast<std::size_t>(ball - 1)]; }
    const BallTimer& timer(int ball) const { return timers_[static_cast<std::size_t>(ball - 1)]; }
    static void startIfDue(BallTimer& t);
    void tick(int ball);
    // Shows what the ticks since the last frame moved, and starts a new
    // frame.
    void endFrame();
    // A change made outside a ball's tick is shown at once.
    void changedOutsideTick() {
        if (tickDepth_ == 0) endFrame();
    }

    TableScene& scene_;
    Controls controls_;
    std::array<BallTimer, kBalls> timers_;
    std::array<std::string, 3> texts_;
    // Balls whose timer has fired in the present frame (bit n - 1 for
    // ball n), and how deep the calls into onTick are nested (a message
    // box runs its own event loop inside a tick).
    unsigned tickedThisFrame_ = 0;
    int tickDepth_ = 0;
};

}  // namespace dulmar
