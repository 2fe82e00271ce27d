// The desktop window as a replay player and recorder for tests that hold
// the skins to each other, offscreen and on a virtual clock:
//
//   dulmar_replay_probe play FILE   opens FILE in the window, runs it to its
//                                   end, prints the final dump as one line
//                                   (status 2 with the window's message if
//                                   the window refused the file)
//   dulmar_replay_probe record OUT  plays a fixed game by real Qt events
//                                   (pointer and key aims, shots while balls
//                                   roll, a game-end box answered with
//                                   Return), writes its recording to OUT and
//                                   prints the final dump
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "game/recording.h"
#include "game/state_json.h"
#include "table/geometry.h"
#include "test_support.h"

using namespace dulmar;

namespace {

int usage() {
    std::fputs("usage: dulmar_replay_probe play FILE | record OUT\n", stderr);
    return 64;
}

int failed(const QString& why) {
    std::fprintf(stderr, "dulmar_replay_probe: %s\n", why.toLocal8Bit().constData());
    return 1;
}

void printDump(const Game& game) { std::printf("%s\n", dumpJson(game).c_str()); }

int play(const QString& path) {
    TestWindow window;
    // The replay's box stays up until the recording answers it.
    window.holdBoxes = true;
    window.show();
    if (!window.openReplay(path)) {
        const QString message = window.replayErrors.value(0, QStringLiteral("refused"));
        std::fprintf(stderr, "dulmar_replay_probe: %s\n", message.toLocal8Bit().constData());
        return 2;
    }
    // Each wake-up of the window's clock, as its precise timer gives them.
    for (long i = 0; window.session().replaying(); ++i) {
        if (i > 100'000'000) return failed(QStringLiteral("the replay does not end"));
        window.now = std::max(window.now, window.session().nextDueOnFrontEndClock());
        window.runDueTicks();
    }
    printDump(window.game());
    return 0;
}

class GameRecorder {
public:
    GameRecorder() {
        window_.useRealBoxes();
        window_.show();
        window_.activateWindow();
        // Keys reach only an active window: say so where it never became one.
        if (!QTest::qWaitForWindowActive(&window_)) qWarning("the window did not become active");
        window_.table()->setFocus();
    }

    int run(const QString& out) {
        // The break by the pointer, moved over the table on the way.
        at(300);
        pointTo(60, 300);
        at(380);
        pointTo(200, 430);
        at(450);
        doubleClick();
        // While the balls roll: key aims from below the white ball, and
        // Return.
        at(1200);
        key(Qt::Key_Down);
        key(Qt::Key_Right, Qt::ShiftModifier);
        key(Qt::Key_Right);
        at(1260);
        key(Qt::Key_Return);
        // Keys again, and Space, while they still roll.
        at(2000);
        key(Qt::Key_Up, Qt::ShiftModifier);
        key(Qt::Key_Left);
        at(2100);
        key(Qt::Key_Space);
        // Then the white ball at the nearest pocket, shot after shot by
        // the pointer, until it drops and the box comes up.
        for (int tries = 0; !box(); ++tries) {
            if (tries == 30) return failed(QStringLiteral("the white ball never dropped"));
            for (int i = 0; i < 100 && window_.game().nextDue() != kNever && !box(); ++i)
                at(window_.now + 100);
            if (box()) break;
            at(window_.now + 400);
            aimAtNearestPocket();
            at(window_.now + 120);
            doubleClick();
            for (int i = 0; i < 60 && !box(); ++i) at(window_.now + 100);
        }
        // The player reads it, and answers with Return.
        at(window_.now + 900);
        QTest::keyClick(box(), Qt::Key_Return);
        QCoreApplication::processEvents();
        if (box() || window_.game().endBoxOpen()) return failed(QStringLiteral("the box did not close"));
        at(window_.now + 500);
        if (keyShots_ < 2 || rollingShots_ < 2)
            return failed(QStringLiteral("the game lacks its key shots or shots while balls roll"));

        const std::optional<std::string> written = writeReplay(window_.session().recording());
        if (!written) return failed(QStringLiteral("the game is too long for a replay"));
        const std::string& text = *written;
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
            !file.flush())
            return failed(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
        printDump(window_.game());
        return 0;
    }

private:
    QWidget* box() const { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }
    void at(std::int64_t ms) { window_.advance(ms - window_.now); }
    QPoint onTable(double x, double y) const {
        return {static_cast<int>(x) + TableView::kBorder, static_cast<int>(y) + TableView::kBorder};
    }
    void pointTo(double x, double y) {
        pointer_ = onTable(x, y);
        QTest::mouseMove(window_.table(), pointer_);
    }
    void doubleClick() {
        countShot();
        QTest::mouseDClick(window_.table(), Qt::LeftButton, Qt::NoModifier, pointer_);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        if (k == Qt::Key_Return || k == Qt::Key_Space) {
            countShot();
            ++keyShots_;
        }
        QTest::keyClick(window_.table(), k, mods);
    }
    void countShot() {
        if (window_.game().nextDue() != kNever) ++rollingShots_;
    }
    // The pointer on the far side of the white ball from the pocket
    // nearest to it, 60 pixels off, kept on the picture.
    void aimAtNearestPocket() {
        const Ball& white = window_.game().ball(kCueBall);
        const double wx = white.left + 8.5, wy = white.top + 8.5;
        double best = 1e9, px = 0, py = 0;
        for (int p = 1; p <= kPockets; ++p) {
            const Point c = parkingPoint(p);
            const double d = std::hypot(c.left + 8.5 - wx, c.top + 8.5 - wy);
            if (d < best) best = d, px = c.left + 8.5, py = c.top + 8.5;
        }
        const double x = wx - (px - wx) / best * 60, y = wy - (py - wy) / best * 60;
        pointTo(std::clamp(x, 0.0, 314.0), std::clamp(y, 0.0, 463.0));
    }

    TestWindow window_;
    QPoint pointer_;
    int keyShots_ = 0;
    int rollingShots_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) return usage();
    if (args[1] == QLatin1String("play")) return play(args[2]);
    if (args[1] == QLatin1String("record")) return GameRecorder().run(args[2]);
    return usage();
}
