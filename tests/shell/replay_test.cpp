// A recording of a player's input, each at its own moment, played into the
// window on a clock the test drives and into dulmar-sim as a script: both
// must end in the same state, to the bit, and the window must show it. Each
// input first brings the window's schedule up to its own moment.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "game/state_json.h"
#include "test_support.h"

using namespace dulmar;

namespace {

struct PlayerEvent {
    std::int64_t at;  // ms from the start
    enum Kind { Aim, Shoot, NewGame } kind;
    int x = 0, y = 0;
};
using Events = std::vector<PlayerEvent>;

// Aims at (x, y) and shoots a little later, as a hand does.
void shot(Events& r, std::int64_t at, int x, int y) {
    r.push_back({at, PlayerEvent::Aim, x, y});
    r.push_back({at + 130, PlayerEvent::Shoot});
}

Events breakAndPlay() {
    Events r;
    shot(r, 400, 160, 440);  // the break, straight up
    shot(r, 2600, 20, 20);   // while balls still roll: a weak shot
    shot(r, 5200, 300, 300);
    r.push_back({9000, PlayerEvent::NewGame});
    shot(r, 9500, 150, 460);
    return r;
}

// A shot that sinks the white ball: the game-end box, then a new game
// that the player opens with another shot.
Events whiteLost() {
    Events r;
    shot(r, 300, 0, 150);
    shot(r, 7000, 170, 450);
    return r;
}

// A seeded stream of aims and shots, some in quick succession.
Events randomPlay(quint32 seed) {
    QRandomGenerator rng(seed);
    Events r;
    std::int64_t t = 0;
    for (int i = 0; i < 40; ++i) {
        t += rng.bounded(1, 900);
        const int pick = rng.bounded(100);
        if (pick < 55)
            r.push_back({t, PlayerEvent::Aim, rng.bounded(315), rng.bounded(464)});
        else if (pick < 97)
            r.push_back({t, PlayerEvent::Shoot});
        else
            r.push_back({t, PlayerEvent::NewGame});
    }
    return r;
}

// The same input as a driver script: each line first runs the time up to
// its moment.
QByteArray asScript(const Events& r, std::int64_t end) {
    QByteArray script;
    std::int64_t now = 0;
    for (const PlayerEvent& in : r) {
        script += "run " + QByteArray::number(in.at - now) + "\n";
        now = in.at;
        switch (in.kind) {
            case PlayerEvent::Aim:
                script += "mouse " + QByteArray::number(in.x) + " " + QByteArray::number(in.y) + "\n";
                break;
            case PlayerEvent::Shoot: script += "dblclick\n"; break;
            case PlayerEvent::NewGame: script += "new\n"; break;
        }
    }
    script += "run " + QByteArray::number(end - now) + "\ndump\n";
    return script;
}

}  // namespace

class ReplayTest : public QObject {
    Q_OBJECT
private slots:
    void windowShowsWhatTheDriverPrints_data();
    void windowShowsWhatTheDriverPrints();
};

void ReplayTest::windowShowsWhatTheDriverPrints_data() {
    QTest::addColumn<int>("recording");
    QTest::addColumn<int>("endMs");
    QTest::newRow("break and play") << 0 << 14000;
    QTest::newRow("white ball lost") << -1 << 10000;
    QTest::newRow("random 1") << 1 << 30000;
    QTest::newRow("random 2") << 2 << 30000;
    QTest::newRow("random 3") << 3 << 30000;
}

void ReplayTest::windowShowsWhatTheDriverPrints() {
    QFETCH(int, recording);
    QFETCH(int, endMs);
    const Events r = recording == 0  ? breakAndPlay()
                     : recording < 0 ? whiteLost()
                                     : randomPlay(static_cast<quint32>(recording));

    QProcess sim;
    sim.start(QStringLiteral(DULMAR_SIM), {});
    QVERIFY(sim.waitForStarted());
    sim.write(asScript(r, endMs));
    sim.closeWriteChannel();
    QVERIFY(sim.waitForFinished(30000));
    QCOMPARE(sim.exitCode(), 0);
    const QList<QByteArray> printed = sim.readAllStandardOutput().trimmed().split('\n');
    const QByteArray simDump = printed.last();
    QStringList simBoxes;
    for (qsizetype i = 0; i + 1 < printed.size(); ++i) simBoxes << QString::fromUtf8(printed[i]);

    TestWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* newGame = window.findChild<QAction*>(QStringLiteral("mnuNew"));
    for (const PlayerEvent& in : r) {
        // The ball clock has woken for every tick due up to 19 ms before the
        // input, not since: the window must run a tick due in between itself,
        // before it takes the input, as when the input comes first in a late
        // pass of the event loop.
        constexpr std::int64_t kNotYetWoken = 19;
        if (in.at - kNotYetWoken > window.now) window.advance(in.at - kNotYetWoken - window.now);
        window.now = in.at;
        const QPointF pos(in.x + TableView::kBorder, in.y + TableView::kBorder);
        const QPointF global = window.table()->mapToGlobal(pos);
        if (in.kind == PlayerEvent::Aim) {
            QMouseEvent move(QEvent::MouseMove, pos, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(window.table(), &move);
        } else if (in.kind == PlayerEvent::Shoot) {
            // The double-click lands where the pointer last stood.
            const QPointF at(window.game().state().mouseX + TableView::kBorder,
                             window.game().state().mouseY + TableView::kBorder);
            QMouseEvent dbl(QEvent::MouseButtonDblClick, at, window.table()->mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.table(), &dbl);
        } else {
            newGame->trigger();
        }
    }
    window.advance(endMs - window.now);

    QCOMPARE(QByteArray::fromStdString(dumpJson(window.game())), simDump);
    QCOMPARE(window.boxes.size(), simBoxes.size());
    if (recording < 0) QCOMPARE(window.boxes, QStringList{QStringLiteral("Dulmar: Please try again!")});
    // What the player reads is what the rules wrote.
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("Text1"))->text().toStdString(),
             window.game().text(TextId::Shots));
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("Text2"))->text().toStdString(),
             window.game().text(TextId::BallsLeft));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblinfo"))->text().toStdString(),
             window.game().text(TextId::Info));
}

QTEST_MAIN(ReplayTest)
#include "replay_test.moc"
