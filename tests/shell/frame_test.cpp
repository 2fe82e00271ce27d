// The table is painted once per frame: the repaints that ball ticks ask
// for are held until every running ball has ticked, then asked for
// together. Ticks are fired by hand (the timers run with a period far too
// long to fire by themselves), and each tick moves its ball to a chosen
// place, so what is painted when is exact. Offscreen platform.
#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <memory>

#include "shell/main_window.h"
#include "shell/qt_window_system.h"
#include "shell/table_view.h"

#include "test_support.h"

using namespace dulmar;

namespace {

constexpr int kNeverMs = 1'000'000;

// The area a ball at whole-pixel place (left, top) covers in the view.
QRect place(int left, int top) { return {left + TableView::kBorder, top + TableView::kBorder, 17, 17}; }

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ballsThatTickApartArePaintedTogether();
    void aBallTickingTwiceEndsTheFrame();
    void aStoppedBallNoLongerHoldsTheFrame();
    void aBallStoppedFromOutsideDoesNotHoldTheFrame();
    void changesOutsideATickArePaintedAtOnce();
    void aMessageBoxShowsWhereTheBallsStopped();

private:
    QtWindowSystem& ws() { return window_->windowSystem(); }
    TableView* table() { return window_->findChild<TableView*>(QStringLiteral("PicBk")); }
    // Runs ball n's timer as if it had fired.
    void fire(int ball) {
        QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer*>(&ws().qtTimer(ball)), "timeout",
                                          Qt::DirectConnection));
    }
    void run(int ball) {
        ws().setTimerInterval(ball, kNeverMs);
        ws().setTimerEnabled(ball, true);
    }
    // Paints that follow once the event loop has run its queue.
    int paintsAfterEvents() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return recorder_.paints;
    }

    std::unique_ptr<Dulmar> window_;
    PaintRecorder recorder_;
    // Where each ball's next tick puts it, left and top.
    std::array<QPoint, kBalls + 1> next_{};
};

void FrameTest::init() {
    window_ = std::make_unique<Dulmar>();
    ws().onMessageBox = [](const QString&, const QString&) {};
    ws().onTick = [this](int n) { ws().moveShape(n, next_[n].x(), next_[n].y()); };
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTest::qWait(50);  // the first paints of the window settle
    recorder_.painted = {};
    recorder_.paints = 0;
    table()->installEventFilter(&recorder_);
}

void FrameTest::cleanup() {
    table()->removeEventFilter(&recorder_);
    window_.reset();
}

// Balls 2 and 7 roll; 2 ticks in one pass of the event loop, 7 in a later
// one. Nothing is painted until 7 has ticked, then both in one paint.
void FrameTest::ballsThatTickApartArePaintedTogether() {
    run(2);
    run(7);
    next_[2] = {100, 100};
    next_[7] = {200, 300};
    fire(2);
    QCOMPARE(paintsAfterEvents(), 0);
    fire(7);
    QCOMPARE(paintsAfterEvents(), 1);
    for (const QRect& r : {place(128, 264), place(100, 100), place(144, 272), place(200, 300)})
        QVERIFY2(recorder_.painted.contains(r), "a ball's old or new place was not repainted");
}

// Ball 2 ticks twice before ball 7 has ticked at all: its first move is
// shown before its second, so none of its places is skipped.
void FrameTest::aBallTickingTwiceEndsTheFrame() {
    run(2);
    run(7);
    next_[2] = {100, 100};
    fire(2);
    QCOMPARE(paintsAfterEvents(), 0);
    next_[2] = {60, 60};
    fire(2);
    QCOMPARE(paintsAfterEvents(), 1);
    QVERIFY(recorder_.painted.contains(place(100, 100)));
    QVERIFY(!recorder_.painted.intersects(place(60, 60)));
    fire(7);
    QCOMPARE(paintsAfterEvents(), 2);
    QVERIFY(recorder_.painted.contains(place(60, 60)));
}

// A ball whose timer stops during the frame is not waited for.
void FrameTest::aStoppedBallNoLongerHoldsTheFrame() {
    run(2);
    run(7);
    next_[2] = {100, 100};
    fire(2);
    QCOMPARE(paintsAfterEvents(), 0);
    ws().onTick = [this](int n) {
        ws().moveShape(n, 150, 150);
        ws().setTimerEnabled(n, false);  // as a ball does when its run ends
    };
    fire(7);
    QCOMPARE(paintsAfterEvents(), 1);
    QVERIFY(recorder_.painted.contains(place(100, 100)));
    QVERIFY(recorder_.painted.contains(place(150, 150)));
}

// The same when the ball that has not ticked yet is stopped from outside a
// tick: the moves held for the frame are shown then.
void FrameTest::aBallStoppedFromOutsideDoesNotHoldTheFrame() {
    run(2);
    run(7);
    next_[2] = {100, 100};
    fire(2);
    QCOMPARE(paintsAfterEvents(), 0);
    ws().setTimerEnabled(7, false);
    QCOMPARE(paintsAfterEvents(), 1);
    QVERIFY(recorder_.painted.contains(place(100, 100)));
}

// Held moves are shown with a change from outside any tick (a shot, a new
// game, a test moving a ball), which is never held itself.
void FrameTest::changesOutsideATickArePaintedAtOnce() {
    run(2);
    run(7);
    next_[2] = {100, 100};
    fire(2);
    QCOMPARE(paintsAfterEvents(), 0);
    ws().drawLine(10, 10, 40, 40, 0xFFFFFF);
    QCOMPARE(paintsAfterEvents(), 1);
    QVERIFY(recorder_.painted.contains(place(100, 100)));
    QVERIFY(recorder_.painted.contains(QRect(12, 12, 30, 30)));
    ws().moveShape(9, 30, 400);
    QCOMPARE(paintsAfterEvents(), 2);
    QVERIFY(recorder_.painted.contains(place(30, 400)));
}

// A game-end box opens inside a tick and runs its own event loop: the
// moves of the frame so far are painted before it, not after it closes.
void FrameTest::aMessageBoxShowsWhereTheBallsStopped() {
    run(2);
    run(7);
    int paintsWhileOpen = -1;
    bool placeShown = false;
    ws().onMessageBox = [&](const QString&, const QString&) {
        paintsWhileOpen = paintsAfterEvents();
        placeShown = recorder_.painted.contains(place(90, 90));
    };
    ws().onTick = [this](int n) {
        ws().moveShape(n, 90, 90);
        ws().messageBox("Please try again!", "Dulmar");
    };
    fire(2);
    QCOMPARE(paintsWhileOpen, 1);
    QVERIFY(placeShown);
}

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
