// The game's window with all ten balls rolling for as long as it runs: a
// measuring harness, not part of the game. It builds the real main window
// on its real clock, and after every wake-up of its ball clock keeps each
// ball rolling (its motion time and the damping start afresh) and puts a
// pocketed or slowed ball back on the cloth with a fresh speed.
//
//   bench_dulmar_roll [--run MS] [--start together|stagger]
//
// --run MS quits after MS milliseconds and prints the tick figures of the
// five seconds before the last half second (see tick_log.h).
// --start says how the ten ball timers start: "together" (the default), as
// in play, where a contact wakes the struck ball inside the striker's tick,
// so that it ticks at the striker's instants from then on; or "stagger",
// 2 ms apart, a spread that play never makes.
#include <QApplication>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "game/game.h"
#include "roll_kicks.h"
#include "shell/main_window.h"
#include "shell/platform.h"
#include "tick_log.h"

using dulmar::bench::kKick;

int main(int argc, char** argv) {
    // As the game itself starts.
    dulmar::platform::chooseImageTransport();
    QApplication app(argc, argv);
    int runMs = 0;
    std::string start = "together";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--run") == 0 && i + 1 < argc) runMs = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--start") == 0 && i + 1 < argc) start = argv[++i];
    }
    std::unique_ptr<TickLog> log;
    if (runMs > 0) log = std::make_unique<TickLog>(runMs - 5500, 5000);

    dulmar::MainWindow window;
    window.showEndBox = [&window](const QString&, const QString&) { window.endBoxClosed(); };
    dulmar::Game& game = window.game();
    dulmar::GameState& s = game.state();
    std::unique_ptr<TickLog::PaintCounter> counter;
    if (log) {
        counter = std::make_unique<TickLog::PaintCounter>(log.get());
        window.findChild<QWidget*>(QStringLiteral("PicBk"))->installEventFilter(counter.get());
    }

    auto kick = [&](int n, bool place) {
        const auto& k = kKick[static_cast<std::size_t>(n - 1)];
        if (place) game.placeBall(n, k[0], k[1]);
        s.velX(n) = k[2];
        s.velY(n) = k[3];
    };
    for (int n = 1; n <= dulmar::kBalls; ++n) kick(n, false);

    // After each wake-up of the window's ball clock (connected after the
    // window's own handler): the ticks each ball had are logged, and every
    // ball is kept rolling for the next.
    auto* ballClock = window.findChild<QTimer*>(QStringLiteral("ballClock"));
    QObject::connect(ballClock, &QTimer::timeout, &window, [&] {
        for (int n = 1; n <= dulmar::kBalls; ++n) {
            const int ticks = s.moveTicks(n);
            if (ticks <= 0) continue;
            for (int i = 0; log && i < ticks; ++i) log->tick(n - 1);
            s.moveTicks(n) = 0;
            const bool slow = std::fabs(s.velX(n)) + std::fabs(s.velY(n)) < 2;
            if (s.pocketTicks(n) > 0 || slow) {
                s.pocketTicks(n) = 0;
                kick(n, true);
            }
            if (!game.timer(n).enabled) game.wakeBall(n);
        }
        s.damping = 1;
        window.present();
    });

    window.show();
    for (int n = 1; n <= dulmar::kBalls; ++n) {
        if (start == "stagger")
            QTimer::singleShot(2 * (n - 1), Qt::PreciseTimer, &window, [&window, n] {
                window.game().wakeBall(n);
                window.present();
            });
        else
            game.wakeBall(n);
    }
    window.present();
    if (runMs > 0) QTimer::singleShot(runMs, &app, &QApplication::quit);
    const int status = QApplication::exec();
    if (log) log->print(stdout);
    return status;
}
