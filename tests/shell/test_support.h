// Helpers shared by the widget tests: the literal values every test checks
// against, a main window on a clock the test drives, the shot, the fixture
// that makes a fresh one for each test, the helper for modal dialogs, pixels of a grabbed image, and a
// recorder of the areas a widget paints.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "shell/main_window.h"
#include "shell/table_view.h"

namespace dulmar::testing {

// The table's colours and where the new game racks each ball (left, top).
inline constexpr QRgb kBlack = qRgb(0, 0, 0);
inline constexpr QRgb kMaroon = qRgb(128, 0, 0);
inline constexpr QRgb kGreen = qRgb(0, 128, 0);
inline constexpr QRgb kWhite = qRgb(255, 255, 255);
inline constexpr QPoint kRack[kBalls] = {{152, 360}, {128, 264}, {160, 280}, {144, 232}, {176, 248},
                                         {152, 256}, {144, 272}, {136, 248}, {168, 264}, {160, 240}};

// The main window on a clock the test moves. Game-end boxes are recorded as
// "TITLE: TEXT" and answered at once, unless holdBoxes is set.
class TestWindow : public MainWindow {
public:
    TestWindow() {
        setClock([this] { return now; });
        realShowEndBox = showEndBox;
        realCloseEndBox = closeEndBox;
        showEndBox = [this](const QString& text, const QString& title) {
            boxes << title + QLatin1String(": ") + text;
            if (!holdBoxes) endBoxClosed();
        };
        closeEndBox = [this] { ++boxesClosedByGame; };
        askReplayToOpen = [this] { return replayPath; };
        askReplayToSave = [this] { return replayPath; };
        showReplayError = [this](const QString& text) { replayErrors << text; };
    }
    // The program's own modal box, which a test answers with keys.
    void useRealBoxes() {
        showEndBox = realShowEndBox;
        closeEndBox = realCloseEndBox;
    }
    TableView* table() { return findChild<TableView*>(QStringLiteral("PicBk")); }

    // Moves the clock on by ms, waking the window at every tick that falls
    // due on the way, as its precise timer does.
    void advance(std::int64_t ms) {
        const std::int64_t end = now + ms;
        for (std::int64_t due = session().nextDueOnFrontEndClock(); due <= end;
             due = session().nextDueOnFrontEndClock()) {
            now = due;
            runDueTicks();
        }
        now = end;
        runDueTicks();
    }

    // A double-click on table pixel (x, y), delivered at once through the
    // view's own events.
    void shootFrom(double x, double y) {
        const QPointF pos(x + TableView::kBorder, y + TableView::kBorder);
        QMouseEvent move(QEvent::MouseMove, pos, table()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(table(), &move);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, table()->mapToGlobal(pos), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table(), &dbl);
    }

    std::int64_t now = 0;
    QStringList boxes;
    bool holdBoxes = false;
    int boxesClosedByGame = 0;
    // What the file dialogs answer, and the faults shown.
    QString replayPath;
    QStringList replayErrors;
    std::function<void(const QString&, const QString&)> realShowEndBox;
    std::function<void()> realCloseEndBox;
};

// The fixture of a test class (also a QObject) that plays on a fresh window
// in every test: its init() does QVERIFY(openWindow()), its cleanup()
// closeWindow(), so that no state leaks from one test into the next.
class WindowFixture {
protected:
    // Makes and shows a new window; true once it is exposed.
    bool openWindow() {
        window_ = std::make_unique<TestWindow>();
        window_->show();
        return QTest::qWaitForWindowExposed(window_.get());
    }
    void closeWindow() { window_.reset(); }
    // True once the window has the keyboard focus.
    bool activateWindow() {
        window_->activateWindow();
        return QTest::qWaitForWindowActive(window_.get());
    }
    Game& game() { return window_->game(); }
    TableView* table() { return window_->table(); }

    std::unique_ptr<TestWindow> window_;
};

// Runs inspect on the next modal widget as soon as it is up. inspect must
// close it; if it does not, it is closed here so the test never hangs. If
// none comes up before the deadline it gives up, so that it cannot act on
// a later test's dialog.
inline void whenModal(std::function<void(QWidget*)> inspect, bool* leftOpen = nullptr,
                      QDeadlineTimer deadline = QDeadlineTimer(5000)) {
    QTimer::singleShot(0, [inspect, leftOpen, deadline]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (!deadline.hasExpired()) whenModal(std::move(inspect), leftOpen, deadline);
            return;
        }
        inspect(modal);
        if (modal->isVisible()) {
            if (leftOpen) *leftOpen = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(0);
        }
    });
}

inline QString rgbText(QRgb c) {
    return QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// The first device pixel of logical pixel p that differs from expected, or
// expected itself when every device pixel of p has it. Black is the hatch,
// whose lines are one device pixel fine at any scale: for it, one black
// device pixel in the block is enough.
inline QRgb blockColour(const QImage& image, QPoint p, QRgb expected) {
    const qreal d = image.devicePixelRatio();
    const int x0 = static_cast<int>(std::floor(p.x() * d));
    const int y0 = static_cast<int>(std::floor(p.y() * d));
    const int x1 = static_cast<int>(std::ceil((p.x() + 1) * d));
    const int y1 = static_cast<int>(std::ceil((p.y() + 1) * d));
    const QRgb want = expected | 0xFF000000u;
    const bool anyWillDo = want == qRgb(0, 0, 0);
    QRgb firstOther = want;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            if (c == want && anyWillDo) return want;
            if (c != want && firstOther == want) firstOther = c;
            if (c != want && !anyWillDo) return c;
        }
    return firstOther;
}

// Collects what a widget paints, installed as its event filter.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace dulmar::testing

using dulmar::testing::blockColour;
using dulmar::testing::kBlack;
using dulmar::testing::kGreen;
using dulmar::testing::kMaroon;
using dulmar::testing::kRack;
using dulmar::testing::kWhite;
using dulmar::testing::PaintRecorder;
using dulmar::testing::rgbText;
using dulmar::testing::TestWindow;
using dulmar::testing::whenModal;
using dulmar::testing::WindowFixture;
