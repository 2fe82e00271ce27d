#include "qt_window_system.h"

#include <QLabel>
#include <QLineEdit>

#include "message_box.h"
#include "table_view.h"

namespace dulmar {

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QtWindowSystem::QtWindowSystem(TableScene& scene, const Controls& controls)
    : scene_(scene), controls_(controls) {
    for (int n = 1; n <= kBalls; ++n) {
        QTimer& t = timer(n).timer;
        t.setObjectName(QStringLiteral("Timer%1").arg(n));
        // Coarse timers drift by up to 5% and the rules count ticks.
        t.setTimerType(Qt::PreciseTimer);
        QObject::connect(&t, &QTimer::timeout, &t, [this, n] { tick(n); });
    }
    // A cue line and a few more at most; reserved so a shot never allocates.
    scene_.lines.reserve(8);

    onMessageBox = [window = controls_.window](const QString& text, const QString& title) {
        showMessageBox(window, title, text);
    };
}

// A frame is one tick of every running ball. The timers of balls set
// rolling at different moments fire in different passes of the event loop,
// and each pass that asks for a repaint costs a paint of the table and a
// copy to the screen: holding the repaints until every running ball has
// ticked paints the table once per frame, however the timers are spread.
void QtWindowSystem::tick(int ball) {
    // A period changed while the timer ran takes effect from this tick.
    BallTimer& t = timer(ball);
    if (t.period > 0 && t.timer.interval() != t.period) t.timer.setInterval(t.period);
    const unsigned bit = 1u << (ball - 1);
    // A ball that ticks again before the others had their turn (a longer
    // period, or a ball started in the middle of the frame) ends the frame,
    // so no position of a ball is skipped on the screen.
    if ((tickedThisFrame_ & bit) != 0) endFrame();
    tickedThisFrame_ |= bit;
    controls_.table->holdRepaints();
    ++tickDepth_;
    if (onTick) onTick(ball);
    --tickDepth_;
    unsigned running = 0;
    for (int n = 1; n <= kBalls; ++n)
        if (timer(n).timer.isActive()) running |= 1u << (n - 1);
    if ((running & ~tickedThisFrame_) == 0) endFrame();
}

void QtWindowSystem::endFrame() {
    tickedThisFrame_ = 0;
    controls_.table->releaseRepaints();
}

void QtWindowSystem::moveShape(int ball, float left, float top) {
    BallShape& b = scene_.ball(ball);
    const float oldLeft = b.left;
    const float oldTop = b.top;
    b.left = left;
    b.top = top;
    if (b.visible) controls_.table->ballMoved(oldLeft, oldTop, left, top);
    changedOutsideTick();
}

void QtWindowSystem::setShapeVisible(int ball, bool visible) {
    BallShape& b = scene_.ball(ball);
    if (b.visible == visible) return;
    b.visible = visible;
    controls_.table->ballShownOrHidden(b.left, b.top);
    changedOutsideTick();
}

// A timer runs only while it is enabled with a period: a QTimer started
// with 0 would fire at every pass of the event loop instead of never.
void QtWindowSystem::startIfDue(BallTimer& t) {
    if (t.enabled && t.period > 0 && !t.timer.isActive()) t.timer.start(t.period);
}

void QtWindowSystem::setTimerEnabled(int ball, bool enabled) {
    BallTimer& t = timer(ball);
    t.enabled = enabled;
    if (!enabled)
        t.timer.stop();
    else
        startIfDue(t);
    // A frame may have been waiting for this ball.
    if (!enabled) changedOutsideTick();
}

void QtWindowSystem::setTimerInterval(int ball, int milliseconds) {
    BallTimer& t = timer(ball);
    // QTimer::setInterval restarts an active timer: a running ball given
    // its own period again must keep its rhythm.
    if (milliseconds == t.period) return;
    t.period = milliseconds;
    if (milliseconds <= 0) {
        t.timer.stop();
        changedOutsideTick();
        return;
    }
    // A running timer keeps the tick already due; the new period counts
    // from that tick on (see tick()).
    if (!t.timer.isActive()) startIfDue(t);
}

void QtWindowSystem::setText(TextId id, std::string_view value) {
    texts_[static_cast<std::size_t>(id)].assign(value);
    const QString shown = fromUtf8(value);
    switch (id) {
        case TextId::Text1: controls_.text1->setText(shown); break;
        case TextId::Text2: controls_.text2->setText(shown); break;
        case TextId::lblinfo: controls_.info->setText(shown); break;
    }
}

void QtWindowSystem::drawLine(float x1, float y1, float x2, float y2, unsigned rgb) {
    scene_.lines.push_back({x1, y1, x2, y2, qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)});
    controls_.table->lineChanged(scene_.lines.back());
    changedOutsideTick();
}

void QtWindowSystem::clearDrawing() {
    for (const DrawnLine& l : scene_.lines) controls_.table->lineChanged(l);
    scene_.lines.clear();
    changedOutsideTick();
}

void QtWindowSystem::messageBox(std::string_view text, std::string_view title) {
    // The table stands still while the box is up: show where it stopped.
    endFrame();
    if (onMessageBox) onMessageBox(fromUtf8(text), fromUtf8(title));
}

}  // namespace dulmar
