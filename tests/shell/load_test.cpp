// The real main window under load, on the offscreen platform: 1,000 rounds
// of Game > New, a shot, a second shot while the balls roll, and every
// fifth round an opening of the instructions dialog (200 in all). Nothing
// may be left behind: run under LeakSanitizer, the process must end with no
// leak, and the memory in use at the end must be within 10% of what it was
// after the first 100 rounds.
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>

#include "shell/main_window.h"
#include "shell/table_view.h"

#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define DULMAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DULMAR_ASAN 1
#endif
#endif

#ifdef DULMAR_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace dulmar;

namespace {

constexpr int kRounds = 1000;
constexpr int kDialogEvery = 5;
constexpr int kSettleRounds = 100;

// Memory in use in KiB: the heap's live bytes under AddressSanitizer (its
// quarantine of freed blocks makes the resident size grow by design), the
// resident set size otherwise.
long memoryInUseKiB() {
#ifdef DULMAR_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
#endif
}

}  // namespace

class LoadTest : public QObject {
    Q_OBJECT
private slots:
    void thousandRoundsLeaveNothingBehind();
};

void LoadTest::thousandRoundsLeaveNothingBehind() {
    TestWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* table = window.findChild<TableView*>(QStringLiteral("PicBk"));
    auto* newGame = window.findChild<QAction*>(QStringLiteral("mnuNew"));
    auto* instructions = window.findChild<QAction*>(QStringLiteral("mnuInstructions"));
    QVERIFY(table && newGame && instructions);

    // A shot from below the white ball, then three ticks of the clock: the
    // white ball must have moved.
    auto shootAndRoll = [&](int x) {
        window.shootFrom(x, 440);
        const float before = window.game().ball(kCueBall).top;
        window.advance(3 * kTimerPeriodMs);
        QCoreApplication::processEvents();
        return window.game().ball(kCueBall).top != before;
    };

    int dialogs = 0;
    long settledKiB = 0;
    for (int round = 1; round <= kRounds; ++round) {
        newGame->trigger();
        QVERIFY(!window.game().timer(kCueBall).enabled);
        QVERIFY2(shootAndRoll(120 + round % 80), "the white ball did not roll after a shot");
        // While the balls roll: stops them and shoots again.
        QVERIFY2(shootAndRoll(200 - round % 80), "the white ball did not roll after a shot while rolling");

        if (round % kDialogEvery == 0) {
            bool closed = false;
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                auto* ok = modal ? modal->findChild<QPushButton*>(QStringLiteral("cmdOK")) : nullptr;
                if (ok) {
                    ok->click();
                    closed = true;
                } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();  // never hang, but fail below
                }
            });
            instructions->trigger();  // modal: returns when closed
            QVERIFY2(closed, "the instructions dialog did not come up with its OK button");
            ++dialogs;
        }
        if (round == kSettleRounds) settledKiB = memoryInUseKiB();
    }
    QCOMPARE(dialogs, kRounds / kDialogEvery);
    QCOMPARE(window.findChildren<QDialog*>().size(), qsizetype(0));  // every dialog is gone

    const long endKiB = memoryInUseKiB();
    qInfo("memory in use after %d rounds: %ld KiB, after %d: %ld KiB", kSettleRounds, settledKiB, kRounds,
          endKiB);
    QVERIFY(settledKiB > 0);
    QVERIFY2(endKiB <= settledKiB + settledKiB / 10, "memory grew by more than 10% over the rounds");
}

QTEST_MAIN(LoadTest)
#include "load_test.moc"
