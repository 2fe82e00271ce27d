// The table is painted once for each instant at which balls tick, however
// many balls tick then, and only where something moved. The window runs on
// a clock the test moves, so what is painted when is exact. Offscreen
// platform.
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>

#include <memory>

#include "test_support.h"

using namespace dulmar;

namespace {

// The area a ball at whole-pixel place (left, top) covers in the view.
QRect place(int left, int top) { return {left + TableView::kBorder, top + TableView::kBorder, 17, 17}; }

}  // namespace

class FrameTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tenBallsTickingTogetherArePaintedOnce();
    void aMoveWithinItsPixelPaintsNothing();
    void ballsWokenApartShareTheirInstants();
    void theGameEndBoxShowsWhereTheBallsStopped();

private:
    // Paints that follow once the event loop has run its queue.
    int paintsAfterEvents() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return recorder_.paints;
    }
    void forgetPaints() {
        paintsAfterEvents();
        recorder_.painted = {};
        recorder_.paints = 0;
    }

    PaintRecorder recorder_;
};

void FrameTest::init() {
    QVERIFY(openWindow());
    QTest::qWait(50);  // the first paints of the window settle
    table()->installEventFilter(&recorder_);
    forgetPaints();
}

void FrameTest::cleanup() {
    table()->removeEventFilter(&recorder_);
    closeWindow();
}

// Every ball rolls one pixel a tick, each in its own open place.
void FrameTest::tenBallsTickingTogetherArePaintedOnce() {
    for (int n = 1; n <= kBalls; ++n) {
        game().placeBall(n, 60.0f + 36.0f * static_cast<float>((n - 1) % 5),
                         80.0f + 150.0f * static_cast<float>((n - 1) / 5));
        game().state().velX(n) = 1.25f;
        game().wakeBall(n);
    }
    window_->present();
    forgetPaints();
    for (int frame = 1; frame <= 3; ++frame) {
        window_->advance(kTimerPeriodMs);
        QCOMPARE(paintsAfterEvents(), frame);
    }
    for (int n = 1; n <= kBalls; ++n)
        QVERIFY2(recorder_.painted.contains(
                     place(static_cast<int>(game().ball(n).left), static_cast<int>(game().ball(n).top))),
                 "a ball's new place was not repainted");
}

// A ball that moves repaints its old and new places only; one that moves
// within its pixel repaints nothing.
void FrameTest::aMoveWithinItsPixelPaintsNothing() {
    game().placeBall(2, 128.2f, 264.2f);
    window_->present();
    QCOMPARE(paintsAfterEvents(), 0);
    game().placeBall(7, 150, 290);
    window_->present();
    QCOMPARE(paintsAfterEvents(), 1);
    const QRect oldPlace = place(144, 272);
    const QRect newPlace = place(150, 290);
    QVERIFY2(recorder_.painted.contains(oldPlace) && recorder_.painted.contains(newPlace),
             "a place was not repainted");
    QVERIFY2(
        (recorder_.painted - oldPlace.adjusted(-2, -2, 2, 2) - newPlace.adjusted(-2, -2, 2, 2)).isEmpty(),
        "more than the ball's places was repainted");
}

// A contact wakes the struck ball on the striker's tick, so both tick at
// the same instants from then on: one wake-up and one paint a frame.
void FrameTest::ballsWokenApartShareTheirInstants() {
    window_->shootFrom(160, 430);  // straight up into the rack
    forgetPaints();
    int wakes = 0;
    while (window_->now < 2000 && game().nextDue() != kNever) {
        window_->advance(game().nextDueOnFrontEndClock() - window_->now);
        ++wakes;
    }
    int rolled = 0;
    for (int n = 2; n <= kBalls; ++n) rolled += game().ball(n).left != kRack[n - 1].x() ? 1 : 0;
    QVERIFY2(rolled >= 3, "the break did not scatter the rack");
    QVERIFY2(wakes <= window_->now / kTimerPeriodMs, qPrintable(QString::number(wakes)));
    QVERIFY2(paintsAfterEvents() <= wakes, qPrintable(QString::number(recorder_.paints)));
}

// The tick that loses the game asks for the box and returns: the table and
// the texts as the tick left them are shown while the box is up, and the
// new game when it is answered.
void FrameTest::theGameEndBoxShowsWhereTheBallsStopped() {
    window_->holdBoxes = true;
    game().placeBall(1, 30, 420);
    game().state().pocketTicks(1) = 49;
    game().wakeBall(1);
    game().placeBall(4, 100, 100);
    game().state().velX(4) = 5;
    game().wakeBall(4);
    window_->present();
    forgetPaints();
    window_->advance(5 * kTimerPeriodMs);
    QCOMPARE(window_->boxes, QStringList{QStringLiteral("Dulmar: Please try again!")});
    QCOMPARE(paintsAfterEvents(), 1);
    QVERIFY(recorder_.painted.contains(place(32, 416)));  // where the white ball vanished
    auto* info = window_->findChild<QLabel*>(QStringLiteral("lblinfo"));
    QCOMPARE(info->text(), QStringLiteral("The white ball is gone!!! Click OK to start a new game."));
    // Ball 4 was due with the white ball, after it: the box came first, and
    // the table stands still while it is up.
    QCOMPARE(game().ball(4).left, 100.0f);
    window_->advance(200);
    QCOMPARE(game().ball(4).left, 100.0f);

    window_->endBoxClosed();
    QCOMPARE(paintsAfterEvents(), 2);
    QVERIFY(recorder_.painted.contains(place(152, 360)));
    QCOMPARE(game().ball(4).left, 144.0f);
}

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
