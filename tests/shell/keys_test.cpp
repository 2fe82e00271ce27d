// Aiming and shooting from the keyboard, with real key events on the
// offscreen platform: the arrows move the aim point (Shift ten times as
// far) within the table picture, Space and Enter shoot exactly as
// dulmar-sim's double-click at the same point, a held key's repeats never
// shoot, the mark shows where the aim stands until the pointer moves, and
// a screen reader hears where it stands.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <memory>

#include "game/decimal.h"
#include "game/state_json.h"
#include "player/demo.h"
#include "player/player.h"
#include "test_support.h"

using namespace dulmar;

namespace {

// The white ball's centre as racked, and where the first arrow puts the aim.
constexpr float kWhiteX = 152 + 8.5f;
constexpr float kWhiteY = 360 + 8.5f;
constexpr float kStartX = kWhiteX;
constexpr float kStartY = kWhiteY + kKeyAimStartDistance;

QByteArray simDump(const QByteArray& script) {
    QProcess sim;
    sim.start(QStringLiteral(DULMAR_SIM), {});
    if (!sim.waitForStarted()) return "dulmar-sim did not start";
    sim.write(script);
    sim.closeWriteChannel();
    if (!sim.waitForFinished(30000) || sim.exitCode() != 0)
        return "dulmar-sim failed: " + sim.readAllStandardError();
    return sim.readAllStandardOutput().trimmed().split('\n').last();
}

QByteArray number(float v) { return QByteArray::fromStdString(formatFloat(v)); }

// Events seen by a screen reader: the table's description changes.
int descriptionEvents = 0;
QObject* describedTable = nullptr;
void countDescriptions(QAccessibleEvent* event) {
    if (event->type() == QAccessible::DescriptionChanged && event->object() == describedTable)
        ++descriptionEvents;
}

}  // namespace

class KeysTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void arrowsMoveTheAim_data();
    void arrowsMoveTheAim();
    void aimStaysOnThePicture_data();
    void aimStaysOnThePicture();
    void heldKeysShootOnce_data();
    void heldKeysShootOnce();
    void heldArrowsMove();
    void keysShootAsTheDriverDoes_data();
    void keysShootAsTheDriverDoes();
    void enterClosingTheEndBoxDoesNotShoot();
    void enterHeldFromTheShotLeavesTheBoxOpen();
    void hintShowsTheComputersShotAsTheKeysAim();
    void aHeldF2StartsOneGame();
    void ctrlZTakesTheShotBack();
    void demoPlaysToTheEndAndAClickEndsIt();
    void markShowsUntilThePointerMoves();
    void descriptionSaysWhereTheAimStands();

private:
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(table(), key, mods);
    }
    QPointF aim() const { return {window_->session().aimX(), window_->session().aimY()}; }
    int shots() const { return window_->game().state().shotCount; }
};

void KeysTest::init() {
    QVERIFY(openWindow());
    QVERIFY(activateWindow());
    QCOMPARE(QApplication::focusWidget(), table());
}

void KeysTest::cleanup() { closeWindow(); }

void KeysTest::arrowsMoveTheAim_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPointF>("by");
    QTest::newRow("left") << int(Qt::Key_Left) << false << QPointF(-1, 0);
    QTest::newRow("right") << int(Qt::Key_Right) << false << QPointF(1, 0);
    QTest::newRow("up") << int(Qt::Key_Up) << false << QPointF(0, -1);
    QTest::newRow("down") << int(Qt::Key_Down) << false << QPointF(0, 1);
    QTest::newRow("shift left") << int(Qt::Key_Left) << true << QPointF(-10, 0);
    QTest::newRow("shift right") << int(Qt::Key_Right) << true << QPointF(10, 0);
    QTest::newRow("shift up") << int(Qt::Key_Up) << true << QPointF(0, -10);
    QTest::newRow("shift down") << int(Qt::Key_Down) << true << QPointF(0, 10);
}

// The first press of a game starts straight below the white ball, whatever
// the key; the next ones move by a pixel, or ten with Shift. A new game
// starts over below the ball.
void KeysTest::arrowsMoveTheAim() {
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QPointF, by);
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    press(static_cast<Qt::Key>(key), mods);
    QCOMPARE(aim(), QPointF(kStartX, kStartY));
    press(static_cast<Qt::Key>(key), mods);
    QCOMPARE(aim(), QPointF(kStartX, kStartY) + by);
    press(static_cast<Qt::Key>(key), mods);
    QCOMPARE(aim(), QPointF(kStartX, kStartY) + 2 * by);
    QCOMPARE(shots(), 0);

    // A pointer aim is where the keys go on from.
    window_->shootFrom(100, 100);
    window_->advance(5000);
    press(static_cast<Qt::Key>(key), mods);
    QCOMPARE(aim(), QPointF(100, 100) + by);

    QTest::keyClick(window_.get(), Qt::Key_F2);
    press(static_cast<Qt::Key>(key), mods);
    QCOMPARE(aim(), QPointF(kStartX, kStartY));
}

void KeysTest::aimStaysOnThePicture_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<int>("back");
    QTest::newRow("left") << int(Qt::Key_Left) << QPointF(0, kStartY) << int(Qt::Key_Right);
    QTest::newRow("right") << int(Qt::Key_Right) << QPointF(314, kStartY) << int(Qt::Key_Left);
    QTest::newRow("up") << int(Qt::Key_Up) << QPointF(kStartX, 0) << int(Qt::Key_Down);
    QTest::newRow("down") << int(Qt::Key_Down) << QPointF(kStartX, 463) << int(Qt::Key_Up);
}

// Held against an edge, the aim point stops on the picture's last pixel,
// with Shift and without, and comes back by one.
void KeysTest::aimStaysOnThePicture() {
    QFETCH(int, key);
    QFETCH(QPointF, end);
    QFETCH(int, back);
    for (int i = 0; i < 60; ++i) press(static_cast<Qt::Key>(key), Qt::ShiftModifier);
    QCOMPARE(aim(), end);
    press(static_cast<Qt::Key>(key));
    QCOMPARE(aim(), end);
    press(static_cast<Qt::Key>(back));
    const QPointF inward = QPointF(kStartX, kStartY) - end;
    QCOMPARE(aim(), end + inward / std::hypot(inward.x(), inward.y()));
}

void KeysTest::heldKeysShootOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("shots");
    // Events at their moments in ms: p a press, r a release, P and R the
    // same flagged as repeats.
    const QString flagged = QStringLiteral("p1000 P1500 P1530 P1560 r1600");
    const QString x11 = QStringLiteral("p1000 r1500 p1500 r1530 p1530 R1560 P1560 r1600");
    const QString pressesOnly = QStringLiteral("p1000 p1500 p1530 r1600");
    const QString twoPresses = QStringLiteral("p1000 r1100 p1200 r1300");
    for (const auto& [name, key] : {std::pair{"space", Qt::Key_Space}, std::pair{"return", Qt::Key_Return},
                                    std::pair{"enter", Qt::Key_Enter}}) {
        QTest::addRow("%s held, repeats flagged", name) << int(key) << flagged << 1;
        QTest::addRow("%s held, X11 release and press pairs", name) << int(key) << x11 << 1;
        QTest::addRow("%s held, presses only", name) << int(key) << pressesOnly << 1;
        QTest::addRow("%s pressed twice", name) << int(key) << twoPresses << 2;
    }
    QTest::addRow("repeats of an Enter pressed elsewhere")
        << int(Qt::Key_Return) << QStringLiteral("R1500 P1500 R1530 P1530 r1600") << 0;
}

// A held Space or Enter shoots once, on its fresh press, however the
// platform reports its repeats; each fresh press shoots.
void KeysTest::heldKeysShootOnce() {
    QFETCH(int, key);
    QFETCH(QString, events);
    QFETCH(int, shots);
    press(Qt::Key_Down);
    for (const QString& e : events.split(u' ')) {
        const bool isPress = e[0].toLower() == u'p';
        QKeyEvent event(isPress ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(),
                        e[0].isUpper());
        event.setTimestamp(e.mid(1).toULongLong());
        QApplication::sendEvent(table(), &event);
    }
    QCOMPARE(this->shots(), shots);
}

// A held arrow's repeats move the aim, however they are reported.
void KeysTest::heldArrowsMove() {
    press(Qt::Key_Down);
    for (const bool flagged : {true, false})
        for (int i = 0; i < 5; ++i) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), flagged);
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), flagged);
            release.setTimestamp(2000 + static_cast<quint64>(i) * 30);
            again.setTimestamp(release.timestamp());
            QApplication::sendEvent(table(), &release);
            QApplication::sendEvent(table(), &again);
        }
    QCOMPARE(aim(), QPointF(kStartX, kStartY + 10));
}

void KeysTest::keysShootAsTheDriverDoes_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
}

// A key aim and a key shot, then a second shot while the balls still roll:
// the driver, given the same aim points and double-clicks at the same
// moments, ends in the same state to the bit.
void KeysTest::keysShootAsTheDriverDoes() {
    QFETCH(int, key);
    QByteArray script;
    std::int64_t last = 0;
    const auto runTo = [&](std::int64_t t) {
        script += "run " + QByteArray::number(t - last) + "\n";
        last = t;
        window_->advance(t - window_->now);
    };

    runTo(250);
    press(Qt::Key_Down, Qt::ShiftModifier);  // the start below the ball
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Left, Qt::ShiftModifier);
    press(Qt::Key_Left);
    QCOMPARE(aim(), QPointF(kStartX - 11, kStartY + 10));
    script += "mouse " + number(kStartX - 11) + " " + number(kStartY + 10) + "\n";
    runTo(400);
    QTest::keyClick(table(), static_cast<Qt::Key>(key));
    script += "dblclick\n";
    QCOMPARE(shots(), 1);

    runTo(1230);
    QVERIFY(window_->game().nextDue() != kNever);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Up);
    script += "mouse " + number(window_->session().aimX()) + " " + number(window_->session().aimY()) + "\n";
    runTo(1300);
    QTest::keyClick(table(), static_cast<Qt::Key>(key));
    script += "dblclick\n";
    QCOMPARE(shots(), 2);

    runTo(9000);
    script += "dump\n";
    QCOMPARE(QByteArray::fromStdString(dumpJson(window_->game())), simDump(script));
}

// The Enter that answers the game-end box closes it and nothing more, also
// when it is held and repeats onto the table.
void KeysTest::enterClosingTheEndBoxDoesNotShoot() {
    window_->useRealBoxes();
    window_->shootFrom(0, 150);  // the white ball into the left middle pocket
    QMessageBox* box = nullptr;
    for (int i = 0; i < 100 && !box; ++i) {
        window_->advance(100);
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }
    QVERIFY2(box, "no game-end box");
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(window_->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("Shots : 0"));
    // The Return still held repeats on X11 as a release and a press at
    // one moment, unflagged.
    for (quint64 t : {5000, 5030}) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        release.setTimestamp(t);
        again.setTimestamp(t);
        QApplication::sendEvent(table(), &release);
        QApplication::sendEvent(table(), &again);
    }
    QCOMPARE(shots(), 0);
    QCOMPARE(window_->game().state().ballsLeft, 9);
}

// An Enter held down from the shot that lost the white ball: its repeats
// reach the box that opens, flagged or as X11's release and press at one
// moment, and answer nothing; a fresh press does.
void KeysTest::enterHeldFromTheShotLeavesTheBoxOpen() {
    window_->useRealBoxes();
    window_->shootFrom(0, 150);
    QMessageBox* box = nullptr;
    for (int i = 0; i < 100 && !box; ++i) {
        window_->advance(100);
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }
    QVERIFY2(box, "no game-end box");
    QWidget* to = box->focusWidget() ? box->focusWidget() : box;
    for (const bool flagged : {true, false}) {
        for (quint64 t : {6000, 6030, 6060}) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), flagged);
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), flagged);
            release.setTimestamp(t + flagged);
            again.setTimestamp(t + flagged);
            QApplication::sendEvent(to, &release);
            QApplication::sendEvent(to, &again);
        }
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeModalWidget(), box);
    }
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    up.setTimestamp(6100);
    QApplication::sendEvent(to, &up);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    down.setTimestamp(6400);
    QApplication::sendEvent(to, &down);
    QCoreApplication::processEvents();
    QVERIFY2(!QApplication::activeModalWidget(), "a fresh Enter answers the box");
    QCOMPARE(window_->game().state().shotCount, 0);
}

// H puts the keys' aim where the computer's shot is, says what it will do,
// and Space takes it: from the rack it sinks the balls it said. No hint
// while a game-end box is open.
void KeysTest::hintShowsTheComputersShotAsTheKeysAim() {
    const player::Hint h = player::hint(window_->game());
    QTest::keyClick(window_.get(), Qt::Key_H);
    QVERIFY(window_->session().keyAimShown());
    QCOMPARE(window_->session().aimX(), h.shot.aimX);
    QCOMPARE(window_->session().aimY(), h.shot.aimY);
    auto* announcer = window_->findChild<QLabel*>(QStringLiteral("announcer"));
    QVERIFY(announcer);
    QCOMPARE(announcer->text(), QString::fromStdString(player::hintWords(h)));
    QTest::keyClick(table(), Qt::Key_Space);
    QCOMPARE(shots(), 1);
    for (int i = 0; i < 200; ++i) window_->advance(50);
    QCOMPARE(window_->game().state().ballsLeft, static_cast<std::int16_t>(9 - h.outcome.sunk.size()));

    auto* hint = window_->findChild<QAction*>(QStringLiteral("mnuHint"));
    QVERIFY(hint && hint->isEnabled());
    window_->holdBoxes = true;
    window_->shootFrom(0, 150);  // the white ball into the left middle pocket
    for (int i = 0; i < 100 && !window_->game().endBoxOpen(); ++i) window_->advance(100);
    QVERIFY(window_->game().endBoxOpen());
    QVERIFY(!hint->isEnabled());
}

// F2 held down: its first press starts a new game, the system's repeats
// start none.
void KeysTest::aHeldF2StartsOneGame() {
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    const std::uint64_t before = window_->game().gamesBegun();
    const auto f2 = [&](bool repeat) {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            window_->windowHandle(), QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), repeat);
        QCoreApplication::processEvents();
    };
    f2(false);
    QCOMPARE(window_->game().gamesBegun(), before + 1);
    for (int i = 0; i < 5; ++i) f2(true);
    QCOMPARE(window_->game().gamesBegun(), before + 1);
}

// Ctrl+Z takes the last shot back, the table as it stood before it; Game >
// Undo Shot is greyed where there is none.
void KeysTest::ctrlZTakesTheShotBack() {
    auto* undo = window_->findChild<QAction*>(QStringLiteral("mnuUndo"));
    QVERIFY(undo);
    QVERIFY(!undo->isEnabled());
    window_->advance(300);
    // The rack's texts, lines, balls and pocket flags, which the pointer's
    // aim before the shot leaves as they are.
    const auto table = [this] {
        const std::string d = dumpJson(window_->game());
        return d.substr(d.find("\"Text1\""));
    };
    const std::string before = table();
    window_->shootFrom(160, 440);
    for (int i = 0; i < 100; ++i) window_->advance(50);
    QVERIFY(undo->isEnabled());
    QVERIFY(table() != before);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shots(), 0);
    QCOMPARE(table(), before);
    QVERIFY(!undo->isEnabled());
}

// D: the computer plays the game from the rack as the player would, each
// aim shown before its shot, until the game is won and its box shows; a
// click on the table ends a demo at once.
void KeysTest::demoPlaysToTheEndAndAClickEndsIt() {
    window_->holdBoxes = true;
    QTest::keyClick(window_.get(), Qt::Key_D);
    QVERIFY(window_->session().keyAimShown());
    QCOMPARE(shots(), 0);
    window_->advance(player::kDemoAimMs);
    QCOMPARE(shots(), 1);
    for (int i = 0; i < 2000 && window_->boxes.isEmpty(); ++i) window_->advance(50);
    QCOMPARE(window_->boxes, QStringList{QStringLiteral("Dulmar: You Won!!!")});
    QVERIFY(shots() <= player::kDemoMostShots);
    window_->endBoxClosed();

    QTest::keyClick(window_.get(), Qt::Key_D);
    window_->advance(300);
    QTest::mouseClick(table(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    window_->advance(3000);
    QCOMPARE(shots(), 0);
}

// The mark's rings around the aim point: black, white, black from the
// centre out, over the cloth below the white ball and over the ball
// itself; gone when the pointer moves over the table.
void KeysTest::markShowsUntilThePointerMoves() {
    const auto at = [this](QPoint tablePixel) {
        return blockColour(table()->grab().toImage(),
                           tablePixel + QPoint(TableView::kBorder, TableView::kBorder), kGreen);
    };
    // Pixel centres 2, 4 and 5 pixels right of the aim point, and the same
    // below the aim point once it stands on the white ball's centre.
    const QPoint inner(162, 398), middle(164, 398), outer(165, 398);
    QCOMPARE(rgbText(at(middle)), rgbText(kGreen));

    press(Qt::Key_Down);
    QCOMPARE(rgbText(at(inner)), rgbText(kBlack));
    QCOMPARE(rgbText(at(middle)), rgbText(kWhite));
    QCOMPARE(rgbText(at(outer)), rgbText(kBlack));

    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(aim(), QPointF(kWhiteX, kWhiteY));
    QCOMPARE(rgbText(at(middle)), rgbText(kGreen));
    QCOMPARE(rgbText(at(QPoint(164, 368))), rgbText(kWhite));
    QCOMPARE(rgbText(at(QPoint(165, 368))), rgbText(kBlack));

    const QPointF pos(50 + TableView::kBorder, 50 + TableView::kBorder);
    QMouseEvent move(QEvent::MouseMove, pos, table()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(table(), &move);
    QVERIFY(!window_->session().keyAimShown());
    QCOMPARE(rgbText(at(QPoint(165, 368))), rgbText(kWhite));
}

// A screen reader hears where the aim stands after each move while the
// balls are at rest, and the table's own description once the pointer aims.
void KeysTest::descriptionSaysWhereTheAimStands() {
    // Events reach a handler only while a screen reader is said to listen.
    QPlatformAccessibility* listening = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(listening);
    listening->setActive(true);
    describedTable = table();
    descriptionEvents = 0;
    QAccessible::installUpdateHandler(countDescriptions);
    const auto description = [this] {
        return QAccessible::queryAccessibleInterface(table())->text(QAccessible::Description);
    };
    const QString plain = description();

    press(Qt::Key_Down);
    QCOMPARE(description(), QStringLiteral("Aim 30 pixels below the white ball; a shot rolls it up"));
    QCOMPARE(descriptionEvents, 1);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(description(),
             QStringLiteral("Aim 42 pixels below and right of the white ball; a shot rolls it up and left"));
    QCOMPARE(descriptionEvents, 4);

    // While the balls roll the words would be out of date at once: they
    // follow when the balls have stopped.
    QTest::keyClick(table(), Qt::Key_Space);
    window_->advance(100);
    const int before = descriptionEvents;
    const QString rolling = description();
    press(Qt::Key_Left);
    QCOMPARE(description(), rolling);
    QCOMPARE(descriptionEvents, before);
    window_->advance(10000);
    QVERIFY(window_->game().nextDue() == kNever);
    QCOMPARE(description(), QString::fromStdString(window_->session().aimDescription()));
    QVERIFY(description() != rolling);

    window_->shootFrom(30, 30);
    QCOMPARE(description(), plain);
    QAccessible::installUpdateHandler(nullptr);
    listening->setActive(false);
}

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
