// The toolkit's floor for moving things: ten 17 x 17 circles crossing a
// 315 x 464 picture, each moved by its own precise 20 ms timer, which
// repaints the circle's old and new squares. The timers start together.
//
//   floor_circles [--run MS] [--stagger]
//
// --run MS quits after MS milliseconds and prints the tick figures of the
// five seconds from the first one (see tick_log.h); --stagger starts the
// timers 2 ms apart instead of together.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tick_log.h"

namespace {

constexpr int kWidth = 315, kHeight = 464, kSize = 17, kCircles = 10;

class Circles : public QWidget {
public:
    explicit Circles(TickLog* log) : log_(log) {
        setFixedSize(kWidth, kHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
        QPixmap picture(kWidth, kHeight);
        picture.fill(QColor(0, 128, 0));
        QPainter p(&picture);
        p.setPen(QPen(QColor(128, 0, 0), 20));
        p.drawRect(picture.rect());
        p.end();
        picture_ = picture;
        for (int i = 0; i < kCircles; ++i) {
            circles_[i] = {20.0 + 25 * i, 30.0 + 37 * i, 1.5 + 0.3 * i, 2.7 - 0.2 * i};
            timers_[i].setTimerType(Qt::PreciseTimer);
            connect(&timers_[i], &QTimer::timeout, this, [this, i] { step(i); });
        }
    }

    void start(bool stagger) {
        for (int i = 0; i < kCircles; ++i) {
            if (stagger)
                QTimer::singleShot(2 * i, Qt::PreciseTimer, this, [this, i] { timers_[i].start(20); });
            else
                timers_[i].start(20);
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setClipRegion(event->region());
        p.drawPixmap(0, 0, picture_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        for (const Circle& c : circles_) {
            const QRectF r(c.x + 0.5, c.y + 0.5, kSize - 1, kSize - 1);
            if (event->rect().intersects(r.toAlignedRect())) p.drawEllipse(r);
        }
    }

private:
    struct Circle {
        double x, y, vx, vy;
    };

    QRect square(const Circle& c) const { return {int(c.x), int(c.y), kSize + 1, kSize + 1}; }

    void step(int i) {
        if (log_) log_->tick(i);
        Circle& c = circles_[i];
        const QRect old = square(c);
        c.x += c.vx;
        c.y += c.vy;
        if (c.x < 0 || c.x > kWidth - kSize) c.vx = -c.vx, c.x += 2 * c.vx;
        if (c.y < 0 || c.y > kHeight - kSize) c.vy = -c.vy, c.y += 2 * c.vy;
        update(old);
        update(square(c));
    }

    TickLog* log_;
    QPixmap picture_;
    std::array<Circle, kCircles> circles_{};
    std::array<QTimer, kCircles> timers_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int runMs = 0;
    bool stagger = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--run") == 0 && i + 1 < argc) runMs = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--stagger") == 0) stagger = true;
    }
    std::unique_ptr<TickLog> log;
    if (runMs > 0) log = std::make_unique<TickLog>(runMs - 5500, 5000);
    Circles circles(log.get());
    std::unique_ptr<TickLog::PaintCounter> counter;
    if (log) circles.installEventFilter((counter = std::make_unique<TickLog::PaintCounter>(log.get())).get());
    circles.show();
    circles.start(stagger);
    if (runMs > 0) QTimer::singleShot(runMs, &app, &QApplication::quit);
    const int status = QApplication::exec();
    if (log) log->print(stdout);
    return status;
}
