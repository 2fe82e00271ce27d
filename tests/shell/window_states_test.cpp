// What the window and its dialogs offer the window manager or compositor,
// on whatever platform Qt runs (Weston's, in wayland_states_test.sh): a
// fixed size, no maximize or minimize on the dialogs, every dialog
// transient for the window, and a request to maximize the window (what
// the maximize button of Qt's own Wayland title bar sends) refused, with
// the game running on at its size.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

#include "shell/about_box.h"
#include "shell/instructions_dialog.h"
#include "shell/message_box.h"

#include "test_support.h"

using namespace dulmar;

Q_DECLARE_METATYPE(std::function<QDialog*(QWidget*)>)

namespace {

constexpr Qt::WindowFlags kResizing = Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint;

}  // namespace

class WindowStatesTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowHasAFixedSize();
    void maximizeIsRefused_data();
    void maximizeIsRefused();
    void dialogsOfferNoMaximizeAndAreTransient_data();
    void dialogsOfferNoMaximizeAndAreTransient();
};

void WindowStatesTest::init() { QVERIFY(openWindow()); }

void WindowStatesTest::cleanup() { closeWindow(); }

void WindowStatesTest::windowHasAFixedSize() {
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(window_->windowHandle()->flags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window_->windowHandle()->minimumSize(), window_->windowHandle()->maximumSize());
    QCOMPARE(window_->windowHandle()->minimumSize(), window_->size());
}

void WindowStatesTest::maximizeIsRefused_data() {
    QTest::addColumn<int>("states");
    QTest::newRow("maximized") << int(Qt::WindowMaximized);
    QTest::newRow("maximized, active") << int(Qt::WindowMaximized | Qt::WindowActive);
}

// Asked as Qt's Wayland title bar asks it, of the native window; the
// compositor's answer comes, and the window stays as it was.
void WindowStatesTest::maximizeIsRefused() {
    QFETCH(int, states);
    const QSize size = window_->size();
    window_->windowHandle()->setWindowStates(Qt::WindowStates(states));
    // Long enough for the compositor's answer and the frame after it.
    QTest::qWait(1000);
    QVERIFY(!(window_->windowHandle()->windowStates() & Qt::WindowMaximized));
    QVERIFY(!window_->isMaximized());
    QCOMPARE(window_->size(), size);
    // The game plays on.
    window_->shootFrom(160, 440);
    QCOMPARE(window_->game().state().shotCount, 1);
    // Asked through the widget too.
    window_->showMaximized();
    QTest::qWait(500);
    QVERIFY(!window_->isMaximized());
    QCOMPARE(window_->size(), size);
}

void WindowStatesTest::dialogsOfferNoMaximizeAndAreTransient_data() {
    QTest::addColumn<std::function<QDialog*(QWidget*)>>("make");
    QTest::newRow("message box") << std::function<QDialog*(QWidget*)>([](QWidget* parent) {
        return makeMessageBox(parent, QStringLiteral("Dulmar"), QStringLiteral("Please try again!"));
    });
    QTest::newRow("about box") << std::function<QDialog*(QWidget*)>(
        [](QWidget* parent) { return makeMessageBox(parent, aboutTitle(), aboutText()); });
    QTest::newRow("instructions") << std::function<QDialog*(QWidget*)>(
        [](QWidget* parent) { return new InstructionsDialog(parent); });
}

// Each dialog has a title and a close button only, shows its whole title,
// and belongs to the window: placed over it, not at the screen's corner.
void WindowStatesTest::dialogsOfferNoMaximizeAndAreTransient() {
    QFETCH(std::function<QDialog*(QWidget*)>, make);
    std::unique_ptr<QDialog> dialog(make(window_.get()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const Qt::WindowFlags flags = dialog->windowHandle()->flags();
    QVERIFY2(!(flags & kResizing), qPrintable(QStringLiteral("flags 0x%1").arg(int(flags), 0, 16)));
    QVERIFY(flags & Qt::WindowTitleHint);
    QCOMPARE(dialog->windowHandle()->transientParent(), window_->windowHandle());
    // Where Qt draws the title bar itself (on Wayland), the whole title
    // shows: centred over the frame's width (the window's and a 3-pixel
    // border each side), it ends 5 pixels before three 18-pixel buttons,
    // 5 apart and 8 from the border.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        dialog->windowHandle()->frameMargins().top() > 0) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(14);
        const int title = QFontMetrics(font).horizontalAdvance(dialog->windowTitle());
        const int frame = dialog->width() + 2 * 3;
        const int buttons = 3 + 3 * 18 + 2 * 5 + 8 + 5;
        QVERIFY2((frame + title) / 2 <= frame - buttons,
                 qPrintable(QStringLiteral("the title \"%1\" (%2 pixels) is cut in a %3-pixel frame")
                                .arg(dialog->windowTitle())
                                .arg(title)
                                .arg(frame)));
    }
    dialog->windowHandle()->setWindowStates(Qt::WindowMaximized);
    QTest::qWait(500);
    QVERIFY(dialog->isVisible());
    QVERIFY(!(dialog->windowHandle()->windowStates() & Qt::WindowMaximized));
}

QTEST_MAIN(WindowStatesTest)
#include "window_states_test.moc"
