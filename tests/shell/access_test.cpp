// What a keyboard user and a screen reader meet, on the offscreen platform:
// the accessible name and role of every control in the main window and the
// instructions dialog, where the keyboard focus starts, the menus' access
// keys, and F1, F2 and Esc from whichever control has the focus.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "shell/main_window.h"
#include "shell/table_view.h"

#include "test_support.h"

using namespace dulmar;

// addColumn and QFETCH carry the role through the data tables as a metatype, so this has to stand
// at global scope and ahead of the first table that has a role column.
Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// Plain copies of what the accessibility interface said, so they can still be compared after the
// control is gone, as dialogControls does once its dialog has closed. found tells a missing widget
// or interface from one that merely has empty texts.
struct Seen {
    bool found = false;
    QString name;
    QString description;
    QString value;
    QAccessible::Role role = QAccessible::NoRole;
    bool focusable = false;
};

// A null widget gives the defaults with found false, so a misspelt object name fails at the
// caller's check instead of crashing here. The interface belongs to Qt's accessibility cache and
// is not deleted.
Seen accessibleOf(QWidget* w) {
    Seen seen;
    if (!w) return seen;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) return seen;
    seen.found = true;
    seen.name = iface->text(QAccessible::Name);
    seen.description = iface->text(QAccessible::Description);
    seen.value = iface->text(QAccessible::Value);
    seen.role = iface->role();
    seen.focusable = iface->state().focusable;
    return seen;
}

// What a screen reader is told, while one is said to listen.
QList<QPair<QObject*, QAccessible::Event>> heard;
QStringList announced;  // the words told of the announcer's each change
void hear(QAccessibleEvent* event) {
    heard.append({event->object(), event->type()});
    if (event->type() == QAccessible::TextUpdated &&
        event->object()->objectName() == QLatin1String("announcer"))
        announced << static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
}

// A screen reader listens while this lives: what it is told is in `heard`
// and `announced`, from the moment it starts.
class Listening {
public:
    Listening() : platform_(QGuiApplicationPrivate::platformIntegration()->accessibility()) {
        heard.clear();
        announced.clear();
        if (!platform_) return;
        platform_->setActive(true);
        QAccessible::installUpdateHandler(hear);
    }
    ~Listening() {
        if (!platform_) return;
        QAccessible::installUpdateHandler(nullptr);
        platform_->setActive(false);
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;
    bool active() const { return platform_ != nullptr; }

private:
    QPlatformAccessibility* platform_;
};

}  // namespace

class AccessTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mainWindowControls_data();
    void mainWindowControls();
    void labelsKeepTheirTextAsValue();
    void windowIsNamedThoughItsCaptionIsEmpty();
    void captionsAreReadAsText_data();
    void captionsAreReadAsText();
    void gameEventsAreAnnounced();
    void focusStartsOnTheTable();
    void accessKeysOpenMenus_data();
    void accessKeysOpenMenus();
    void functionKeysFromEveryControl_data();
    void functionKeysFromEveryControl();
    void dialogControls_data();
    void dialogControls();
    void escClosesDialogFromEveryControl_data();
    void escClosesDialogFromEveryControl();

private:
    // The search starts at the central widget because the instructions dialog has controls named
    // Text1 and Text2 as well. An unknown name gives null, which accessibleOf and qobject_cast
    // accept but a direct setFocus call does not.
    QWidget* control(const QString& name) { return window_->centralWidget()->findChild<QWidget*>(name); }
};

// When this check fails, Qt Test skips the test function, so the tests can use window_ without
// checking it.
void AccessTest::init() { QVERIFY(openWindow()); }

void AccessTest::cleanup() { closeWindow(); }

void AccessTest::mainWindowControls_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("table") << "PicBk"
                           << "Billiard table" << QAccessible::Canvas;
    QTest::newRow("information") << "lblinfo"
                                 << "Information" << QAccessible::StaticText;
    QTest::newRow("shots") << "Text1"
                           << "Shots" << QAccessible::EditableText;
    QTest::newRow("balls left") << "Text2"
                                << "Balls left" << QAccessible::EditableText;
    QTest::newRow("clock") << "Label1"
                           << "Clock" << QAccessible::StaticText;
}

// Each control is named for what it stands for, not for what it shows at
// the moment, and says what it is for.
void AccessTest::mainWindowControls() {
    QFETCH(QString, object);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    const Seen seen = accessibleOf(control(object));
    QVERIFY(seen.found);
    QCOMPARE(seen.name, name);
    QCOMPARE(seen.role, role);
    // Only the presence of a description is required, so its wording can change without touching
    // this table.
    QVERIFY2(!seen.description.isEmpty(), "no accessible description");
}

// Naming a label must not hide what it shows: the text stays readable as
// the value, and follows each change.
void AccessTest::labelsKeepTheirTextAsValue() {
    // Writes the time at once, so the check for a non-empty text need not wait for a tick.
    window_->updateClock();
    auto* clock = qobject_cast<QLabel*>(control(QStringLiteral("Label1")));
    QVERIFY(clock && !clock->text().isEmpty());
    QCOMPARE(accessibleOf(clock).value, clock->text());
    // No events are processed between this write and the next read, so a tick of the clock cannot
    // replace the text in between.
    clock->setText(QStringLiteral("12:00:00"));
    QCOMPARE(accessibleOf(clock).value, QStringLiteral("12:00:00"));

    auto* info = qobject_cast<QLabel*>(control(QStringLiteral("lblinfo")));
    QVERIFY(info && info->text().startsWith(QStringLiteral("Double-click")));
    QCOMPARE(accessibleOf(info).value, info->text());

    auto* shots = qobject_cast<QLineEdit*>(control(QStringLiteral("Text1")));
    QCOMPARE(accessibleOf(shots).value, QStringLiteral("Shots : 0"));
}

void AccessTest::windowIsNamedThoughItsCaptionIsEmpty() {
    // Checked first because a window with a caption could take its accessible name from there, and
    // the comparison below would then prove nothing about a window without one.
    QVERIFY(window_->windowTitle().isEmpty());
    QCOMPARE(accessibleOf(window_.get()).name, QStringLiteral("Dulmar"));
}

void AccessTest::captionsAreReadAsText_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::newRow("information") << "lblinfo"
                                 << "Information";
    QTest::newRow("clock") << "Label1"
                           << "Clock";
}

// A desktop screen reader reads a label's words through its text
// interface, and hears of each change to them.
void AccessTest::captionsAreReadAsText() {
    QFETCH(QString, object);
    QFETCH(QString, name);
    window_->updateClock();
    auto* label = qobject_cast<QLabel*>(control(object));
    QVERIFY(label && !label->text().isEmpty());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    QVERIFY(iface);
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY2(text, "no text interface");
    QCOMPARE(text->characterCount(), label->text().size());
    QCOMPARE(text->text(0, text->characterCount()), label->text());
    QCOMPARE(iface->text(QAccessible::Name), name);

    const Listening listening;
    QVERIFY(listening.active());
    // The clock moves on by itself; the information is written by a new
    // game, here over other words.
    const QString before = label->text();
    if (object == QLatin1String("Label1")) {
        QTRY_VERIFY_WITH_TIMEOUT(label->text() != before, 3000);
    } else {
        label->setText(QStringLiteral("Other words"));
        window_->newGame();
        QCOMPARE(label->text(), before);
    }
    QCOMPARE(text->text(0, text->characterCount()), label->text());
    QCOMPARE(iface->text(QAccessible::Value), label->text());
    QVERIFY2(heard.contains({label, QAccessible::TextUpdated}), "no text update told");
    QVERIFY2(heard.contains({label, QAccessible::ValueChanged}), "no value change told");
}

// What happens in play is told as a notification, in the session's words,
// in order, with nothing drawn for it.
void AccessTest::gameEventsAreAnnounced() {
    auto* announcer = qobject_cast<QLabel*>(control(QStringLiteral("announcer")));
    QVERIFY(announcer);
    QVERIFY(announcer->isVisible());
    QCOMPARE(announcer->size(), QSize(0, 0));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Notification);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Game events"));

    const Listening listening;
    QVERIFY(listening.active());
    // A shot from the left cushion that sinks the white ball.
    window_->holdBoxes = true;
    window_->shootFrom(0, 150);
    QCOMPARE(announced, QStringList{QStringLiteral("Shot 1.")});
    for (int i = 0; i < 100 && window_->boxes.isEmpty(); ++i) window_->advance(50);
    QVERIFY(!window_->boxes.isEmpty());
    QVERIFY2(announced.size() >= 2, qPrintable(announced.join(QLatin1Char('|'))));
    QCOMPARE(announced.last(), QStringLiteral("The white ball is sunk: game lost."));
    QCOMPARE(iface->text(QAccessible::Value), announced.last());
    QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), announced.last());
    // A second shot says its number again, though it is another game's.
    window_->endBoxClosed();
    window_->shootFrom(0, 150);
    QCOMPARE(announced.last(), QStringLiteral("Shot 1."));
}

void AccessTest::focusStartsOnTheTable() {
    // QApplication::focusWidget() is null while no window of the application is active, so
    // activation has to come before every use of it.
    QVERIFY(activateWindow());
    QCOMPARE(QApplication::focusWidget(), control(QStringLiteral("PicBk")));
    QVERIFY(accessibleOf(control(QStringLiteral("PicBk"))).focusable);
    // Tab leaves the table for the counters, in reading order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(QStringLiteral("Text1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(QStringLiteral("Text2")));
}

void AccessTest::accessKeysOpenMenus_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("focusFirst");
    QTest::newRow("Alt+G from the table") << int(Qt::Key_G) << "mnuGame"
                                          << "PicBk";
    QTest::newRow("Alt+H from the table") << int(Qt::Key_H) << "mnuHelp"
                                          << "PicBk";
    QTest::newRow("Alt+G from the shots box") << int(Qt::Key_G) << "mnuGame"
                                              << "Text1";
    QTest::newRow("Alt+H from the balls-left box") << int(Qt::Key_H) << "mnuHelp"
                                                   << "Text2";
}

void AccessTest::accessKeysOpenMenus() {
    QFETCH(int, key);
    QFETCH(QString, menu);
    QFETCH(QString, focusFirst);
    QVERIFY(activateWindow());
    control(focusFirst)->setFocus();
    // The key goes to the focused control, not to the menu bar. In the third row Text1 gets Alt+G,
    // and mnuGame must open although an edit box saw the key first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    auto* opened = window_->findChild<QMenu*>(menu);
    QVERIFY(opened);
    QTRY_VERIFY(opened->isVisible());
    // Exactly one menu may be open: with mnuGame expected, a visible mnuHelp fails the row and is
    // named in the message.
    for (QMenu* other : window_->findChildren<QMenu*>())
        if (other != opened) QVERIFY2(!other->isVisible(), qPrintable(other->objectName()));
    // Esc closes it again.
    QTest::keyClick(opened, Qt::Key_Escape);
    QTRY_VERIFY(!opened->isVisible());
}

void AccessTest::functionKeysFromEveryControl_data() {
    QTest::addColumn<QString>("focusFirst");
    for (const char* name : {"PicBk", "Text1", "Text2"}) QTest::newRow(name) << name;
}

// F2 re-racks and F1 opens the instructions wherever the focus is,
// including in the editable counters.
void AccessTest::functionKeysFromEveryControl() {
    QFETCH(QString, focusFirst);
    QVERIFY(activateWindow());
    // One shot moves the counter from 0 to 1, so that its return to 0 after F2 can be seen.
    window_->shootFrom(160, 430);
    auto* shots = qobject_cast<QLineEdit*>(control(QStringLiteral("Text1")));
    QCOMPARE(shots->text(), QStringLiteral("Shots : 1"));

    control(focusFirst)->setFocus();
    // Without this check a control that refused the focus would pass unnoticed, with the keys
    // going to some other control.
    QCOMPARE(QApplication::focusWidget(), control(focusFirst));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(shots->text(), QStringLiteral("Shots : 0"));

    // Set again so that F1 starts from the row's control, whatever the new game did with the
    // focus.
    control(focusFirst)->setFocus();
    QString opened;
    bool leftOpen = false;
    // Has to be arranged before F1 is sent: the dialog is modal, and keyClick returns only after
    // it has closed. The handler runs in between, which is why opened can be compared straight
    // after the key. The variables captured by reference must outlive that key press.
    whenModal(
        [&](QWidget* modal) {
            opened = modal->objectName();
            qobject_cast<QDialog*>(modal)->accept();
        },
        &leftOpen);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(opened, QStringLiteral("frmInstructBox"));
    QVERIFY(!leftOpen);
}

void AccessTest::dialogControls_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("OK") << "cmdOK"
                        << "OK" << QAccessible::Button;
    QTest::newRow("backdrop") << "txtInstruct"
                              << "Playing instructions" << QAccessible::EditableText;
    const char* lines[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text8"};
    for (int i = 0; i < 7; ++i)
        QTest::newRow(lines[i]) << lines[i] << QStringLiteral("Instructions, line %1").arg(i + 1)
                                << QAccessible::EditableText;
}

void AccessTest::dialogControls() {
    QFETCH(QString, object);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    Seen seen;
    QString dialogName;
    bool leftOpen = false;
    whenModal(
        [&](QWidget* modal) {
            dialogName = modal->windowTitle();
            // Read while the dialog is still up and judged after it has closed. A QVERIFY in here
            // would return from the lambda alone, before accept(), and leave the dialog open.
            seen = accessibleOf(modal->findChild<QWidget*>(object));
            qobject_cast<QDialog*>(modal)->accept();
        },
        &leftOpen);
    QVERIFY(activateWindow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QVERIFY(!leftOpen);
    QCOMPARE(dialogName, QStringLiteral("Playing Instructions"));
    QVERIFY(seen.found);
    QCOMPARE(seen.name, name);
    QCOMPARE(seen.role, role);
}

void AccessTest::escClosesDialogFromEveryControl_data() {
    QTest::addColumn<QString>("focusFirst");
    for (const char* name : {"cmdOK", "txtInstruct", "Text1", "Text4", "Text6", "Text8"})
        QTest::newRow(name) << name;
}

// Esc presses OK whichever control has the focus, also a line box the
// player clicked into, and the dialog goes away.
void AccessTest::escClosesDialogFromEveryControl() {
    QFETCH(QString, focusFirst);
    // Turns null when the dialog is destroyed, so the last check asks for more than a hidden
    // dialog.
    QPointer<QWidget> dialog;
    QString focused;
    bool leftOpen = false;
    whenModal(
        [&](QWidget* modal) {
            dialog = modal;
            modal->findChild<QWidget*>(focusFirst)->setFocus();
            // The dialog's own focus widget is where a real key press would arrive; if there is
            // none, the dialog itself gets Esc. The name is copied to a string because the widget
            // no longer exists when it is compared.
            QWidget* target = modal->focusWidget();
            focused = target ? target->objectName() : QString();
            QTest::keyClick(target ? target : modal, Qt::Key_Escape);
        },
        &leftOpen);
    QVERIFY(activateWindow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // Confirms that Esc was sent from the row's control and not from one that already had the
    // focus, such as the OK button.
    QCOMPARE(focused, focusFirst);
    QVERIFY2(!leftOpen, "Esc did not close the dialog");
    QVERIFY(dialog.isNull());
}

QTEST_MAIN(AccessTest)
#include "access_test.moc"
