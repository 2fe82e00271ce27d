// What a player sees of the finish on the offscreen platform: the plain
// message box and the About box (no picture on their button), the sunken
// border of the counter boxes, and whole letters in the instructions.
// Run once at scale 1 and once with QT_SCALE_FACTOR=2.
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

#include "look/look.h"
#include "shell/about_box.h"
#include "shell/instructions_dialog.h"
#include "shell/main_window.h"
#include "shell/message_box.h"
#include "version.h"

#include "test_support.h"

using namespace dulmar;

namespace {

// The offscreen platform has no desktop theme; desktops put icons on the
// standard buttons of a dialog, and so does this style.
class ButtonIconsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// What a message box showed, read while it was up.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    bool buttonHasIcon = true;
    QWidget* parent = nullptr;
};

// Reads the box that comes up next and presses its OK.
void readNextBox(SeenBox* seen, bool* leftOpen) {
    whenModal(
        [seen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            seen->shown = true;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->buttons = int(box->buttons().size());
            seen->parent = box->parentWidget();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            seen->buttonHasIcon = !ok || !ok->icon().isNull();
            if (ok) ok->click();
        },
        leftOpen);
}

// The colour of logical pixel p: its first device pixel.
QRgb colourAt(const QImage& image, QPoint p) {
    const qreal d = image.devicePixelRatio();
    return image.pixel(static_cast<int>(std::floor(p.x() * d)), static_cast<int>(std::floor(p.y() * d))) |
           0xFF000000u;
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void plainBoxHasNoPictures_data();
    void plainBoxHasNoPictures();
    void aboutIsLastInHelpAfterASeparator();
    void aboutByKeyboardChangesNothing();
    void counterBoxesHaveASunkenBorder_data();
    void counterBoxesHaveASunkenBorder();
    void instructionLettersAreWhole();
    void windowIsTheLooksSize();

private:
    std::unique_ptr<MainWindow> window_;
};

void LookTest::initTestCase() {
    QApplication::setStyle(new ButtonIconsStyle(QStyleFactory::create(QApplication::style()->name())));
}

void LookTest::init() {
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void LookTest::cleanup() { window_.reset(); }

void LookTest::plainBoxHasNoPictures_data() {
    QTest::addColumn<bool>("fromTheGame");
    QTest::newRow("the game's end box") << true;
    QTest::newRow("the box itself") << false;
}

// No icon beside the text and no check mark on OK (the theme would put one
// there); one button, the given title and text, over the main window. The
// game's end box is this box.
void LookTest::plainBoxHasNoPictures() {
    QFETCH(bool, fromTheGame);
    // The check is only worth something where buttons are given icons.
    QVERIFY(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons));
    SeenBox seen;
    bool leftOpen = false;
    readNextBox(&seen, &leftOpen);
    if (fromTheGame)
        window_->showEndBox(QStringLiteral("You Won!!!"), QStringLiteral("Dulmar"));
    else
        showMessageBox(window_.get(), QStringLiteral("Dulmar"), QStringLiteral("You Won!!!"));
    QTRY_VERIFY(seen.shown);
    QVERIFY(!leftOpen);
    QCOMPARE(seen.title, QStringLiteral("Dulmar"));
    QCOMPARE(seen.text, QStringLiteral("You Won!!!"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, 1);
    QVERIFY2(!seen.buttonHasIcon, "the OK button carries a picture");
    QCOMPARE(seen.parent, window_.get());
}

void LookTest::aboutIsLastInHelpAfterASeparator() {
    auto* help = window_->findChild<QMenu*>(QStringLiteral("mnuHelp"));
    QVERIFY(help);
    const QList<QAction*> items = help->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->objectName(), QStringLiteral("mnuInstructions"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->objectName(), QStringLiteral("mnuAbout"));
    QCOMPARE(items[2]->text(), QStringLiteral("&About Dulmar"));
}

// Alt+H, A opens the box: name and version, what the game is, the licence,
// no pictures. Closing it leaves the game as it was.
void LookTest::aboutByKeyboardChangesNothing() {
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    auto* table = window_->findChild<QWidget*>(QStringLiteral("PicBk"));
    auto texts = [this] {
        QStringList out;
        for (const char* name : {"Text1", "Text2"})
            out << window_->findChild<QLineEdit*>(QLatin1String(name))->text();
        out << window_->findChild<QLabel*>(QStringLiteral("lblinfo"))->text();
        return out;
    };
    const QStringList textsBefore = texts();
    const QImage tableBefore = table->grab().toImage();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    auto* help = window_->findChild<QMenu*>(QStringLiteral("mnuHelp"));
    QTRY_VERIFY(help->isVisible());
    SeenBox seen;
    bool leftOpen = false;
    readNextBox(&seen, &leftOpen);
    QTest::keyClick(help, Qt::Key_A);
    QTRY_VERIFY(seen.shown);
    QVERIFY(!leftOpen);

    QCOMPARE(seen.title, QStringLiteral("About Dulmar"));
    QVERIFY2(seen.text.startsWith(QStringLiteral("Dulmar %1\n").arg(QLatin1String(kVersion))),
             qPrintable(seen.text));
    QVERIFY2(seen.text.contains(QStringLiteral("Pocket billiards")), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(QStringLiteral("MIT licence")), qPrintable(seen.text));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, 1);
    QVERIFY2(!seen.buttonHasIcon, "the OK button carries a picture");
    QCOMPARE(seen.parent, window_.get());

    QCOMPARE(texts(), textsBefore);
    QCOMPARE(table->grab().toImage(), tableBefore);
}

void LookTest::counterBoxesHaveASunkenBorder_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("shots") << "Text1";
    QTest::newRow("balls left") << "Text2";
}

// Two pixels of border as a desktop draws a single-line box: dark above and
// left, light below and right, in the look's shades (the page's too), where
// the style's own frame took the black of the window around it.
void LookTest::counterBoxesHaveASunkenBorder() {
    QFETCH(QString, box);
    auto* edit = window_->findChild<QLineEdit*>(box);
    QVERIFY(edit);
    const QImage image = edit->grab().toImage();
    const look::SunkenBorder& shades = look::kCounterBorder;
    const int w = edit->width();
    const int h = edit->height();
    const int mid = w / 2;
    struct Edge {
        const char* name;
        QPoint at;
        QRgb want;
    };
    const Edge edges[] = {
        {"top, outer", {mid, 0}, shades.outerDark},
        {"left, outer", {0, h / 2}, shades.outerDark},
        {"top, inner", {mid, 1}, shades.innerDark},
        {"bottom, outer", {mid, h - 1}, shades.outerLight},
        {"right, outer", {w - 1, h / 2}, shades.outerLight},
        {"bottom, inner", {mid, h - 2}, shades.innerLight},
        {"right, inner", {w - 2, h / 2}, shades.innerLight},
        {"left, inner", {1, h / 2}, shades.innerDark},
        // Where lines meet, the outer over the inner, the light over the dark.
        {"top right, outer", {w - 1, 0}, shades.outerLight},
        {"top right, inner", {w - 2, 1}, shades.innerLight},
        {"bottom left, outer", {0, h - 1}, shades.outerLight},
        {"bottom left, inner", {1, h - 2}, shades.innerLight},
        {"top left, inner", {1, 1}, shades.innerDark},
        {"inside", {4, h / 2}, qRgb(128, 0, 0)},
    };
    for (const Edge& e : edges)
        QVERIFY2(blockColour(image, e.at, e.want) == (e.want | 0xFF000000u),
                 qPrintable(QStringLiteral("%1 is %2, wanted %3")
                                .arg(QLatin1String(e.name), rgbText(blockColour(image, e.at, e.want)),
                                     rgbText(e.want))));
    // The outer edges stand out from the black window around the box.
    const QRgb black = qRgb(0, 0, 0) | 0xFF000000u;
    QVERIFY(colourAt(image, {mid, 0}) != black && colourAt(image, {mid, h - 1}) != black);
}

// The line boxes lie 16 pixels apart and are 19 high: the tails of g, p and
// y in a line's last rows, under the next line's box, must show. Each line
// is compared with the same line drawn alone, where nothing covers it.
void LookTest::instructionLettersAreWhole() {
    InstructionsDialog dialog(window_.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage shown = dialog.grab().toImage();
    const qreal d = shown.devicePixelRatio();
    const QColor background = QApplication::palette("QMenu").color(QPalette::Window);

    const char* names[] = {"Text2", "Text3", "Text4", "Text5", "Text6"};
    for (int i = 0; i + 1 < int(std::size(names)); ++i) {
        auto* line = dialog.findChild<QLineEdit*>(QLatin1String(names[i]));
        auto* next = dialog.findChild<QLineEdit*>(QLatin1String(names[i + 1]));
        QVERIFY(line && next);
        // The line alone, as its own box with its own background.
        QLineEdit alone;
        alone.setFont(line->font());
        alone.setFrame(false);
        alone.setAlignment(line->alignment());
        QPalette pal = alone.palette();
        pal.setColor(QPalette::Base, background);
        alone.setPalette(pal);
        alone.resize(line->size());
        alone.setText(line->text());
        alone.setCursorPosition(0);
        const QImage reference = alone.grab().toImage();
        QCOMPARE(reference.devicePixelRatio(), d);

        // The rows of this box that the next one covers, in device pixels.
        const int firstRow = static_cast<int>(std::floor((next->y() - line->y()) * d));
        const int lastRow = static_cast<int>(std::ceil(line->height() * d)) - 1;
        const int x0 = static_cast<int>(std::floor(line->x() * d));
        const int y0 = static_cast<int>(std::floor(line->y() * d));
        int ink = 0;
        int lost = 0;
        for (int y = firstRow; y <= lastRow; ++y)
            for (int x = 0; x < reference.width(); ++x) {
                if ((reference.pixel(x, y) | 0xFF000000u) == (background.rgb() | 0xFF000000u)) continue;
                ++ink;
                if ((shown.pixel(x0 + x, y0 + y) | 0xFF000000u) == (background.rgb() | 0xFF000000u)) ++lost;
            }
        QVERIFY2(ink > 0, qPrintable(QStringLiteral("%1 has no tails below the next box's top: %2")
                                         .arg(QLatin1String(names[i]), line->text())));
        QVERIFY2(lost == 0, qPrintable(QStringLiteral("%1: %2 of %3 pixels of its letters' tails are covered")
                                           .arg(QLatin1String(names[i]))
                                           .arg(lost)
                                           .arg(ink)));
    }
}

// The window is the look's size and its menu bar the look's height,
// whatever the font: the page's are the same.
void LookTest::windowIsTheLooksSize() {
    QCOMPARE(window_->menuBar()->height(), look::kMenuBarHeight);
    QCOMPARE(window_->size(), QSize(look::kWindowWidth, look::kWindowHeight));
}

QTEST_MAIN(LookTest)
#include "look_test.moc"
