// The main window and the instructions dialog on the offscreen platform:
// layout, colours and texts read back from grab(), menus and keys, the
// clock, the shot by double-click, the ball timers and repaint areas.
// Run once at scale 1 and once with QT_SCALE_FACTOR=2.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

#include "shell/main_window.h"
#include "shell/table_view.h"

#include "test_support.h"

using namespace dulmar;

namespace {

// The colour at logical pixel p (its first device pixel).
QRgb colourAt(const QImage& image, QPoint p) {
    // Adding half a pixel before scaling puts the sample in the middle of the logical pixel. For x
    // = 5 that is column 5 at ratio 1, and floor(5.5 * 2) = 11 at ratio 2, where the pixel covers
    // columns 10 and 11.
    const qreal d = image.devicePixelRatio();
    // The alpha byte is forced to 255 so that the result compares equal to qRgb() values, which
    // are opaque, whatever format the grabbed image has.
    return image.pixel(static_cast<int>(std::floor((p.x() + 0.5) * d)),
                       static_cast<int>(std::floor((p.y() + 0.5) * d))) |
           0xFF000000u;
}

// The logical bounding box of pixels inside `inner` that are not `background`.
QRect inkBounds(const QImage& image, QRect inner, QRgb background) {
    // Starts as a null rectangle, which a union ignores. An area without ink therefore comes back
    // invalid, and callers test isValid() before they use the edges.
    QRect bounds;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (colourAt(image, {x, y}) != (background | 0xFF000000u)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// True when some device pixel in the logical rect has nearly this colour:
// text drawn at full coverage comes within a few steps of its colour.
bool containsColour(const QImage& image, QRect logical, QRgb colour) {
    // The tolerance is 8 steps per channel and alpha is not looked at: for 192,0,192 a pixel of
    // 185,6,199 matches, while 180,0,192 does not.
    auto near = [colour](QRgb c) {
        return std::abs(qRed(c) - qRed(colour)) <= 8 && std::abs(qGreen(c) - qGreen(colour)) <= 8 &&
               std::abs(qBlue(c) - qBlue(colour)) <= 8;
    };
    // Unlike colourAt(), this scans every device pixel, because a thin glyph stroke may reach full
    // coverage in just one of the device pixels of a logical one.
    const qreal d = image.devicePixelRatio();
    // QRect edges are inclusive, so the far edge is scaled as the start of the next pixel, less
    // one. Logical columns 3 to 93 become device columns 6 to 187 at ratio 2; scaling 93 alone
    // would lose the last column.
    const QRect device(QPoint(static_cast<int>(logical.left() * d), static_cast<int>(logical.top() * d)),
                       QPoint(static_cast<int>((logical.right() + 1) * d) - 1,
                              static_cast<int>((logical.bottom() + 1) * d) - 1));
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            if (near(image.pixel(x, y))) return true;
    return false;
}

// Sends the key where keyboard input would land in that window: to its focus widget, or to the
// window itself while nothing in it has the focus.
void pressKey(QWidget* window, Qt::Key key) {
    // The focus is looked up afresh on each call, so a run of Tab presses follows the focus from
    // control to control.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key);
}

}  // namespace

// QTest runs the private slots as tests, in the order declared here, and feeds a slot from the one
// with the same name plus _data. init() and cleanup() surround each data row too, so no row sees
// the window state of another. QObject has to be the first base for moc, and the .moc include at
// the end of the file is needed because a Q_OBJECT class is declared in a .cpp file.
class WindowTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowFrame();
    void controls_data();
    void controls();
    void startTexts();
    void infoTextWrapsFromTopLeft();
    void countersAreCentred_data();
    void countersAreCentred();
    void tablePixels_data();
    void tablePixels();
    void menus();
    void f2Reracks();
    void exitClosesWindow();
    void instructionsDialog_data();
    void instructionsDialog();
    void dialogClosesWith_data();
    void dialogClosesWith();
    void typedTextIsGoneAtNextOpening();
    void clock();
    void clockFormat_data();
    void clockFormat();
    void pointerPosition_data();
    void pointerPosition();
    void doubleClickShoots();
    void doubleClickThroughRealMouseEvents();
    void ballTimers_data();
    void ballTimers();
    void messageBox();
    void gameEndsBehindTheInstructions();
    void movingBallRepaintsOnlyItsAreas();

private:
    // Finds a control by object name and class, and gives null if no child matches both. The
    // search starts at the central widget, not the window, because the instructions dialog is a
    // child of the window and has a Text1 and Text2 of its own.
    template <class T = QWidget>
    T* control(const char* name) {
        return window_->centralWidget()->findChild<T*>(QLatin1String(name));
    }
};

// QTest skips the test function when init() fails, so the tests may use window_ without checking
// it.
void WindowTest::init() { QVERIFY(openWindow()); }

// Runs after a failed test as well, since a failing QVERIFY or QCOMPARE just returns from the test
// function.
void WindowTest::cleanup() { closeWindow(); }

void WindowTest::windowFrame() {
    QMenuBar* bar = window_->menuBar();
    // The height of the menu bar depends on style and font, so the expected geometry is built from
    // the real height. The client area below it is fixed at 483 by 485.
    QCOMPARE(window_->centralWidget()->geometry(), QRect(0, bar->height(), 483, 485));
    QCOMPARE(window_->size(), QSize(483, bar->height() + 485));
    // Equal minimum and maximum sizes are what makes the window impossible to resize.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    // Guards the two geometry checks above, which would also hold for a menu bar collapsed to
    // nothing.
    QVERIFY(bar->height() > 10);

    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowTitle().isEmpty());
    QVERIFY(!window_->windowIcon().isNull());

    // Centred on the screen; the background is black behind the controls.
    const QPoint offCentre =
        window_->frameGeometry().center() - window_->screen()->availableGeometry().center();
    // A distance of up to 2 is allowed because QRect::center() rounds to whole pixels, for the
    // frame as well as for the screen.
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    // The sample points lie in gaps between controls. The table ends at x = 326, so 335,20 is to
    // its right, and 400,170 falls between the info label, which ends at y = 136, and Text1, which
    // starts at y = 200.
    const QImage client = window_->centralWidget()->grab().toImage();
    for (QPoint p : {QPoint(2, 2), QPoint(335, 20), QPoint(470, 470), QPoint(400, 170)})
        QCOMPARE(rgbText(colourAt(client, p)), rgbText(kBlack));
}

void WindowTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Relative to the control, not the window, and chosen near an edge that the text leaves free:
    // 117,85 is close to the bottom-right corner of the 121 by 89 info label.
    QTest::addColumn<QPoint>("backgroundPixel");
    QTest::addColumn<QRgb>("textColour");
    QTest::newRow("lblinfo") << "lblinfo" << QRect(344, 48, 121, 89) << QPoint(117, 85)
                             << qRgb(255, 128, 255);
    QTest::newRow("Text1") << "Text1" << QRect(360, 200, 97, 27) << QPoint(5, 13) << qRgb(255, 0, 255);
    QTest::newRow("Text2") << "Text2" << QRect(360, 296, 97, 25) << QPoint(5, 12) << qRgb(192, 0, 192);
    QTest::newRow("Label1") << "Label1" << QRect(360, 384, 97, 25) << QPoint(93, 21) << qRgb(192, 0, 192);
}

void WindowTest::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QPoint, backgroundPixel);
    QFETCH(QRgb, textColour);
    window_->updateClock();  // so that the clock has a text to look at
    // Looked up as a plain QWidget because the rows mix labels and line edits.
    auto* w = window_->centralWidget()->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->font().pointSizeF(), 8.0);
    const QImage image = w->grab().toImage();
    // The background is a flat fill and must match exactly. The text is compared with a tolerance,
    // inside a margin of 3 pixels that keeps the frame out of the search.
    QCOMPARE(rgbText(colourAt(image, backgroundPixel)), rgbText(kMaroon));
    // Text at full coverage shows the text colour itself.
    QVERIFY2(containsColour(image, w->rect().adjusted(3, 3, -3, -3), textColour),
             qPrintable(rgbText(textColour)));
}

void WindowTest::startTexts() {
    // The lookup names the class too, so this line also requires the counter to be a QLineEdit.
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("Shots : 0"));
    QCOMPARE(control<QLineEdit>("Text2")->text(), QStringLiteral("Balls left : 9"));
    QCOMPARE(control<QLabel>("lblinfo")->text(),
             QStringLiteral("Double-click behind the white ball to shoot. "
                            "Distance from the ball increases shot strength and length."));
    // The clock label stays empty until updateClock() has run, which is why the tests that look at
    // its pixels call that first.
    QVERIFY(control<QLabel>("Label1")->text().isEmpty());
    // The counters accept typing; making them read-only would change behaviour that this test pins
    // down.
    QVERIFY(!control<QLineEdit>("Text1")->isReadOnly());
    QVERIFY(!control<QLineEdit>("Text2")->isReadOnly());
}

// The two sentences fill several lines from the label's top-left corner
// and stay inside it.
void WindowTest::infoTextWrapsFromTopLeft() {
    auto* label = control<QLabel>("lblinfo");
    const QImage image = label->grab().toImage();
    // The outermost pixel on each side is left out, so that a border line would not count as ink.
    const QRect inner = label->rect().adjusted(1, 1, -1, -1);
    const QRect ink = inkBounds(image, inner, kMaroon);
    QVERIFY(ink.isValid());
    QVERIFY2(ink.left() <= 4 && ink.top() <= 6,
             qPrintable(QStringLiteral("ink starts at %1,%2").arg(ink.left()).arg(ink.top())));
    // One line of 8 point text is far lower than 40 pixels, so this height proves that the text
    // wrapped.
    QVERIFY2(ink.height() >= 40, qPrintable(QString::number(ink.height())));
    // The inner area ends at row 87, so the ink may reach row 84 at most. Ink closer to the edge
    // is taken as a line that did not fit.
    QVERIFY2(ink.bottom() < inner.bottom() - 2, "the text is cut off at the bottom");
}

void WindowTest::countersAreCentred_data() {
    QTest::addColumn<QString>("name");
    // Set for the clock label alone: without a tick it has no text, and the test would stop at the
    // check that there is ink.
    QTest::addColumn<bool>("tick");
    QTest::newRow("Text1") << "Text1" << false;
    QTest::newRow("Text2") << "Text2" << false;
    QTest::newRow("Label1") << "Label1" << true;
}

void WindowTest::countersAreCentred() {
    QFETCH(QString, name);
    QFETCH(bool, tick);
    if (tick) window_->updateClock();
    auto* w = window_->centralWidget()->findChild<QWidget*>(name);
    const QImage image = w->grab().toImage();
    // The margin of 4 pixels keeps the frame out. Frame pixels would stretch the box to the full
    // width and make the text look centred wherever it stands.
    const QRect ink = inkBounds(image, w->rect().adjusted(4, 4, -4, -4), kMaroon);
    QVERIFY(ink.isValid());
    // Example: a control 97 wide has its centre at 48. Ink from column 20 to 78 has its centre at
    // 49, which gives an offset of 1 and passes.
    const int offset = ink.center().x() - w->rect().center().x();
    QVERIFY2(std::abs(offset) <= 3, qPrintable(QStringLiteral("text off centre by %1").arg(offset)));
}

void WindowTest::tablePixels_data() {
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("colour");
    struct Row {
        const char* name;
        QPoint pixel;
        QRgb colour;
    };
    // Coordinates count from the inner corner of the table, without its border. Edges are fixed by
    // pairs of neighbours: 9 black and 10 maroon put the rail's left edge at 10, while 302 and 303
    // do the same on the right. Balls are sampled at their centre, 8 pixels in from left and top,
    // so ball 1 at 152,360 is read at 160,368. The hatch rows look 4 pixels off the centre of the
    // same ball, where a line of the pattern runs.
    const Row rows[] = {
        {"frame top-left", {0, 0}, kBlack},
        {"frame left edge", {9, 200}, kBlack},
        {"rail left edge", {10, 200}, kMaroon},
        {"rail right edge", {302, 200}, kMaroon},
        {"frame right edge", {303, 200}, kBlack},
        {"frame bottom-right", {314, 463}, kBlack},
        {"frame top edge", {160, 11}, kBlack},
        {"rail top edge", {160, 12}, kMaroon},
        {"rail bottom edge", {160, 453}, kMaroon},
        {"frame bottom edge", {160, 454}, kBlack},
        {"rail beside left outline", {40, 300}, kMaroon},
        {"cloth outline left", {41, 300}, kBlack},
        {"cloth left edge", {42, 300}, kGreen},
        {"cloth right edge", {270, 300}, kGreen},
        {"cloth outline right", {271, 300}, kBlack},
        {"rail beside right outline", {272, 300}, kMaroon},
        {"rail above top outline", {160, 47}, kMaroon},
        {"cloth outline top", {160, 48}, kBlack},
        {"cloth top edge", {160, 49}, kGreen},
        {"cloth bottom edge", {160, 424}, kGreen},
        {"cloth outline bottom", {160, 425}, kBlack},
        {"rail below bottom outline", {160, 426}, kMaroon},
        {"cloth outline corner", {41, 100}, kBlack},
        {"pocket top-left", {39, 45}, kGreen},
        {"pocket top-right", {276, 45}, kGreen},
        {"pocket middle-left", {30, 231}, kGreen},
        {"pocket middle-right", {282, 229}, kGreen},
        {"pocket bottom-left", {38, 427}, kGreen},
        {"pocket bottom-right", {276, 429}, kGreen},
        {"middle-left pocket breaks the outline", {41, 231}, kGreen},
        {"middle-right pocket breaks the outline", {271, 229}, kGreen},
        {"top-left pocket breaks the top outline", {39, 48}, kGreen},
        // Rims are tested where a half-pixel pocket centre puts a pixel in
        // the middle of the rim, so that it is whole at every scale.
        {"top-right pocket rim", {261, 45}, kBlack},
        {"top-right pocket inside its rim", {263, 45}, kGreen},
        {"top-right pocket outside its rim", {259, 45}, kMaroon},
        {"middle-right pocket rim", {282, 214}, kBlack},
        {"middle-right pocket inside its rim", {282, 216}, kGreen},
        {"middle-right pocket outside its rim", {282, 212}, kMaroon},
        {"bottom-left pocket rim", {38, 443}, kBlack},
        {"bottom-left pocket inside its rim", {38, 441}, kGreen},
        {"bottom-left pocket outside its rim", {38, 445}, kMaroon},
        {"middle-left pocket inside its rim", {16, 231}, kGreen},
        {"middle-left pocket outside its rim", {13, 231}, kMaroon},
        {"top-left pocket inside its rim", {39, 31}, kGreen},
        {"top-left pocket outside its rim", {39, 28}, kMaroon},
        {"bottom-right pocket inside its rim", {276, 443}, kGreen},
        {"bottom-right pocket outside its rim", {276, 446}, kMaroon},
        {"rail between pockets", {25, 150}, kMaroon},
        {"ball 1 white", {160, 368}, kWhite},
        {"ball 2 blue", {136, 272}, qRgb(0, 0, 255)},
        {"ball 3 yellow", {168, 288}, qRgb(255, 255, 0)},
        {"ball 4 red", {152, 240}, qRgb(255, 0, 0)},
        {"ball 4 horizontal hatch", {152, 236}, kBlack},
        {"ball 5 magenta", {184, 256}, qRgb(192, 0, 192)},
        {"ball 5 vertical hatch", {180, 256}, kBlack},
        {"ball 6 black", {160, 264}, kBlack},
        {"ball 7", {152, 280}, qRgb(128, 64, 64)},
        {"ball 8 grey", {144, 256}, qRgb(128, 128, 128)},
        {"ball 9 teal", {176, 272}, qRgb(0, 128, 128)},
        {"ball 10 light grey", {168, 248}, qRgb(192, 192, 192)},
        {"cloth between the balls", {160, 310}, kGreen},
    };
    for (const Row& r : rows) QTest::newRow(r.name) << r.pixel << r.colour;
}

void WindowTest::tablePixels() {
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, colour);
    // The border takes 2 pixels on each side, which leaves 315 by 464 of the 319 by 468 widget.
    // The shift applied to the samples below relies on this.
    QCOMPARE(table()->geometry(), QRect(8, 8, 319, 468));
    QCOMPARE(table()->contentsRect(), QRect(2, 2, 315, 464));
    const QImage image = table()->grab().toImage();
    // grab() includes the border while the rows count from inside it, hence the shift by kBorder
    // in both directions.
    const QRgb got = blockColour(image, pixel + QPoint(TableView::kBorder, TableView::kBorder), colour);
    QCOMPARE(rgbText(got), rgbText(colour));
}

void WindowTest::menus() {
    // The menus are flattened into one list of lines made of object name, text and shortcut, so
    // that a single comparison covers names, texts, keys and order, and catches missing or extra
    // items.
    QStringList seen;
    for (QAction* menuAction : window_->menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        QVERIFY(menu);
        seen << menu->objectName() + QLatin1Char(' ') + menuAction->text();
        for (QAction* a : menu->actions()) {
            // A separator gets a dash for its text. One named o therefore reads "o -", and one
            // without a name reads " -", with the space still in front.
            QString item =
                a->objectName() + QLatin1Char(' ') + (a->isSeparator() ? QStringLiteral("-") : a->text());
            // toString() gives the portable form, so Ctrl+Z reads the same on each platform. Items
            // without a shortcut get no trailing space.
            if (!a->shortcut().isEmpty()) item += QLatin1Char(' ') + a->shortcut().toString();
            seen << item;
        }
    }
    const QStringList expected{"mnuGame &Game",
                               "mnuNew &New F2",
                               "mnuHint H&int H",
                               "mnuDemo &Demo D",
                               "mnuUndo &Undo Shot Ctrl+Z",
                               "mnuOpenReplay &Open Replay... Ctrl+O",
                               "mnuSaveReplay &Save Replay... Ctrl+S",
                               "o -",
                               "mnuExit E&xit",
                               "mnuHelp &Help",
                               "mnuInstructions &Playing Instructions... F1",
                               " -",
                               "mnuAbout &About Dulmar"};
    QCOMPARE(seen, expected);
}

void WindowTest::f2Reracks() {
    // The next lines disturb what F2 has to restore: the shot count and the white ball's timer,
    // the place of ball 3, and the visibility of ball 9.
    window_->shootFrom(160, 430);
    game().placeBall(3, 60, 70);
    game().setBallVisible(9, false);
    window_->present();
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("Shots : 1"));
    // Qt matches a window's shortcuts just while that window is active, so without this the key
    // could go unnoticed.
    QVERIFY(activateWindow());
    pressKey(window_.get(), Qt::Key_F2);

    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("Shots : 0"));
    QVERIFY(!game().timer(1).enabled);
    for (int n = 1; n <= 10; ++n) {
        // Balls are numbered from 1 and kRack from 0, hence n - 1.
        QCOMPARE(game().ball(n).left, float(kRack[n - 1].x()));
        QCOMPARE(game().ball(n).top, float(kRack[n - 1].y()));
        QVERIFY(game().ball(n).visible);
    }
    const QImage image = table()->grab().toImage();
    // Balls 3 and 9 are read at their rack centres, with 2 added for the border. The last sample,
    // 68,78, is the centre of the spot at 60,70 where ball 3 had been put, which must show cloth
    // again.
    QCOMPARE(rgbText(colourAt(image, {168 + 2, 288 + 2})), rgbText(qRgb(255, 255, 0)));
    QCOMPARE(rgbText(colourAt(image, {176 + 2, 272 + 2})), rgbText(qRgb(0, 128, 128)));
    QCOMPARE(rgbText(colourAt(image, {68 + 2, 78 + 2})), rgbText(kGreen));
}

void WindowTest::exitClosesWindow() {
    // Triggered through the action because this menu item has no shortcut to press.
    window_->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    QVERIFY(!window_->isVisible());
}

void WindowTest::instructionsDialog_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    // The text area lies behind the other controls and, at 401 high, reaches beyond the lower edge
    // of the dialog, which is 255 high.
    QTest::newRow("txtInstruct") << "txtInstruct" << QRect(0, 0, 369, 401) << "" << 9.75 << true << false;
    QTest::newRow("cmdOK") << "cmdOK" << QRect(144, 208, 83, 35) << "OK" << 8.25 << true << false;
    // The leading space belongs to the text, here and in the rows below; it is compared as it
    // stands.
    QTest::newRow("Text1") << "Text1" << QRect(32, 32, 305, 17)
                           << " There are many versions of dulmar or billiard games." << 9.75 << false
                           << true;
    // Boxes 19 high follow each other every 16 pixels: Text2 covers rows 48 to 66 and Text3 begins
    // at 64, so neighbours overlap by three rows.
    QTest::newRow("Text2") << "Text2" << QRect(32, 48, 305, 19)
                           << " For example, you may try to sink all the balls but" << 9.75 << false << true;
    QTest::newRow("Text3") << "Text3" << QRect(32, 64, 305, 19)
                           << " the black one must go last, and the white one must" << 9.75 << false << true;
    QTest::newRow("Text4") << "Text4" << QRect(32, 80, 305, 19)
                           << " be the only one left on the table. So, double click" << 9.75 << false << true;
    QTest::newRow("Text5") << "Text5" << QRect(32, 96, 305, 19)
                           << " behind the white ball to shoot and start the game." << 9.75 << false << true;
    QTest::newRow("Text6") << "Text6" << QRect(32, 112, 305, 19) << " " << 9.75 << false << true;
    QTest::newRow("Text8") << "Text8" << QRect(128, 160, 225, 38) << " Enjoy It !!!" << 12.0 << false << true;
}

// F1 opens the dialog modally over the main window; each control sits where
// it belongs with its text and font.
void WindowTest::instructionsDialog() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);

    // A record of the dialog, filled while it is open and compared after it has closed. A QVERIFY
    // inside the callback would leave just the callback and not the test. Fields such as found,
    // closeButton and minMax start with the value that fails, so a record left unfilled cannot
    // pass.
    struct Seen {
        QString objectName, title, focus, controlText;
        QSize size, minSize, maxSize;
        QWidget* parent = nullptr;
        QRect geometry;
        QFont font;
        bool found = false;
        QPoint offCentre;
        bool iconSet = false;
        bool closeButton = false, minMax = true;
        int textWidth = 0;
    } seen;
    // Turns null by itself when the dialog is destroyed, which lets the test check its lifetime
    // without touching a dead object.
    QPointer<QWidget> dialog;
    // Must be set up before F1 is pressed: the key press returns after the dialog has closed, so
    // whatever has to happen while it is open goes into this callback.
    whenModal([&](QWidget* modal) {
        dialog = modal;
        seen.objectName = modal->objectName();
        seen.title = modal->windowTitle();
        seen.focus = modal->focusWidget() ? modal->focusWidget()->objectName() : QString();
        seen.size = modal->size();
        seen.minSize = modal->minimumSize();
        seen.maxSize = modal->maximumSize();
        seen.parent = modal->parentWidget();
        seen.offCentre = modal->frameGeometry().center() - modal->screen()->availableGeometry().center();
        seen.iconSet = !modal->windowIcon().isNull();
        seen.closeButton = modal->windowFlags() & Qt::WindowCloseButtonHint;
        // True if either of the two buttons is present, so the later check requires both to be
        // absent.
        seen.minMax = modal->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        if (auto* w = modal->findChild<QWidget*>(name)) {
            seen.found = true;
            // Measured with the font really in use. For controls that are not line edits the width
            // stays 0 and passes the last check; a box 305 wide may hold up to 301 pixels of text.
            if (auto* e = qobject_cast<QLineEdit*>(w))
                seen.textWidth = QFontMetrics(e->font()).horizontalAdvance(e->text());
            seen.geometry = w->geometry();
            seen.font = w->font();
            if (auto* e = qobject_cast<QLineEdit*>(w)) seen.controlText = e->text();
            if (auto* b = qobject_cast<QPushButton*>(w)) seen.controlText = b->text();
            if (auto* t = qobject_cast<QTextEdit*>(w)) seen.controlText = t->toPlainText();
        }
        // Closes the dialog, which lets the key press that opened it return.
        qobject_cast<QDialog*>(modal)->accept();
    });
    QVERIFY(activateWindow());
    pressKey(window_.get(), Qt::Key_F1);

    // Read right after the key press, so the dialog has to be destroyed by then and not merely
    // hidden. A callback that had not run would also leave this null, but then the object name
    // below would be empty.
    QVERIFY2(dialog.isNull(), "the dialog outlives its closing");
    QCOMPARE(seen.objectName, QStringLiteral("frmInstructBox"));
    QCOMPARE(seen.title, QStringLiteral("Playing Instructions"));
    QCOMPARE(seen.size, QSize(369, 255));
    QCOMPARE(seen.minSize, seen.maxSize);
    QCOMPARE(seen.parent, window_.get());
    // OK has the focus from the start, which the Space row of dialogClosesWith() depends on.
    QCOMPARE(seen.focus, QStringLiteral("cmdOK"));
    QVERIFY(seen.iconSet);
    QVERIFY(seen.closeButton);
    QVERIFY(!seen.minMax);
    QVERIFY2(seen.offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(seen.offCentre.x()).arg(seen.offCentre.y())));
    QVERIFY(seen.found);
    QCOMPARE(seen.geometry, geometry);
    QCOMPARE(seen.controlText, text);
    QCOMPARE(seen.font.pointSizeF(), points);
    QCOMPARE(seen.font.bold(), bold);
    QCOMPARE(seen.font.italic(), italic);
    // Whatever face stands in for the dialog's own, each line shows whole.
    QVERIFY2(seen.textWidth <= geometry.width() - 4,
             qPrintable(QStringLiteral("text is %1 pixels wide").arg(seen.textWidth)));
}

void WindowTest::dialogClosesWith_data() {
    QTest::addColumn<int>("key");
    // Serves twice: its length is the number of Tab presses, and its entries are the controls
    // expected to have the focus after each press.
    QTest::addColumn<QStringList>("tabsFirst");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << QStringList();
    QTest::newRow("Enter") << int(Qt::Key_Return) << QStringList();
    QTest::newRow("Space on OK") << int(Qt::Key_Space) << QStringList();
    // Nine presses make a full round and end on OK again. Tab in the multi-line txtInstruct has to
    // move the focus on rather than insert a tab character.
    QTest::newRow("Esc after tabbing through")
        << int(Qt::Key_Escape)
        << QStringList{"txtInstruct", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text8", "cmdOK"};
}

// OK is both default and cancel button; the tab order starts at it and runs
// through the text boxes top to bottom.
void WindowTest::dialogClosesWith() {
    QFETCH(int, key);
    QFETCH(QStringList, tabsFirst);
    QStringList order;
    // Handed to whenModal(), and found true afterwards if the dialog was still there once the
    // callback had pressed its key.
    bool leftOpen = false;
    whenModal(
        [&](QWidget* modal) {
            for (qsizetype i = 0; i < tabsFirst.size(); ++i) {
                pressKey(modal, Qt::Key_Tab);
                // The focus is noted after each Tab, so OK, where the round starts, appears in the
                // list just at the end.
                order << (modal->focusWidget() ? modal->focusWidget()->objectName() : QString());
            }
            pressKey(modal, Qt::Key(key));
        },
        &leftOpen);
    QVERIFY(activateWindow());
    pressKey(window_.get(), Qt::Key_F1);
    // For rows without Tab presses both lists are empty and this holds trivially.
    QCOMPARE(order, tabsFirst);
    QVERIFY2(!leftOpen, "the key did not close the dialog");
}

void WindowTest::typedTextIsGoneAtNextOpening() {
    QStringList texts;
    // Notes the text of the line twice per opening, before and after typing.
    auto typeAndClose = [&](QWidget* modal) {
        auto* line = modal->findChild<QLineEdit*>(QStringLiteral("Text1"));
        texts << line->text();
        QTest::keyClicks(line, QStringLiteral("scribbled"));
        texts << line->text();
        pressKey(modal, Qt::Key_Escape);
    };
    // The callback is set up again for each opening, before the key that opens the dialog.
    for (int opening = 0; opening < 2; ++opening) {
        whenModal(typeAndClose);
        QVERIFY(activateWindow());
        pressKey(window_.get(), Qt::Key_F1);
    }
    const QString line1 = QStringLiteral(" There are many versions of dulmar or billiard games.");
    // Two notes from each of two openings. Checking the count first keeps the indexing below
    // within the list if a callback did not run.
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[0], line1);
    // Shows that the typing reached the box. Without this the next check would prove nothing, as
    // the text would have been the same all along.
    QVERIFY(texts[1] != line1);
    QCOMPARE(texts[2], line1);
}

// The clock runs from the start but shows nothing until its first tick;
// a tick writes the present time, seconds included.
void WindowTest::clock() {
    auto* label = control<QLabel>("Label1");
    auto* timer = window_->findChild<QTimer*>(QStringLiteral("Timer11"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // Holds as long as the event loop has not run for a full second since the window opened, so no
    // waiting may be put before it.
    QVERIFY(label->text().isEmpty());

    // The time is taken before and after the update, so that the shown time can be checked against
    // a range instead of one exact moment.
    const QTime before = QTime::currentTime();
    window_->updateClock();
    const QTime after = QTime::currentTime();
    const QLocale locale = QLocale::system();
    // The text is parsed with the same format that writes it, so the test does not depend on the
    // locale of the machine it runs on.
    const QTime shown = locale.toTime(label->text(), dulmar::clockFormat(locale));
    QVERIFY2(shown.isValid(), qPrintable(label->text()));
    // The clock shows whole seconds, so the milliseconds are cut from the lower bound. An update
    // at 12:00:05.700 shows 12:00:05, which would otherwise count as too early.
    QVERIFY(shown >= before.addMSecs(-before.msec()) && shown <= after);
}

void WindowTest::clockFormat_data() {
    QTest::addColumn<QString>("locale");
    // These locales differ in 12 or 24 hours, in separators and in digits.
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "zh_CN", "ar_EG", "fi_FI"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every locale's clock shows hours, minutes and seconds and no time zone.
void WindowTest::clockFormat() {
    QFETCH(QString, locale);
    const QLocale l(locale);
    const QString format = dulmar::clockFormat(l);
    // Chosen so that a lost part shows up in the round trip: without an AM/PM mark 21 would come
    // back as 9, and without seconds the 5 would come back as 0.
    const QTime t(21, 7, 5);
    const QString text = l.toString(t, format);
    QCOMPARE(l.toTime(text, format), t);
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    QVERIFY2(!text.contains(zone), qPrintable(text));
    // A time zone taken out of a format can leave a space behind at either end, which would push
    // the text off centre.
    QCOMPARE(text, text.trimmed());
    // A bound on the length for the narrow clock label; 9:07:05 PM, for example, takes 10
    // characters.
    QVERIFY2(text.size() <= 14, qPrintable(text));
}

void WindowTest::pointerPosition_data() {
    QTest::addColumn<QPoint>("widgetPos");
    QTest::addColumn<QPointF>("stored");
    QTest::newRow("table corner") << QPoint(2, 2) << QPointF(0, 0);
    QTest::newRow("below the white ball") << QPoint(162, 432) << QPointF(160, 430);
    // The inner area covers widget columns 2 to 316 and rows 2 to 465, so this is the last table
    // pixel, 314,463.
    QTest::newRow("far corner") << QPoint(316, 465) << QPointF(314, 463);
    // One pixel further out is border, and such a move has to leave the stored position alone; the
    // expected -7 is the value the test put there beforehand.
    QTest::newRow("on the border: not the table") << QPoint(1, 100) << QPointF(-7, -7);
    QTest::newRow("on the far border") << QPoint(317, 100) << QPointF(-7, -7);
}

// Pointer moves report table pixels: widget position less the border.
void WindowTest::pointerPosition() {
    QFETCH(QPoint, widgetPos);
    QFETCH(QPointF, stored);
    // A marker that no point on the table can produce, since table coordinates start at 0. If it
    // is still there after the event, the move was ignored.
    game().state().mouseX = -7;
    game().state().mouseY = -7;
    // Sent directly: QTest::mouseMove misplaces the pointer on the offscreen
    // platform at scale 2.
    QMouseEvent move(QEvent::MouseMove, widgetPos, table()->mapToGlobal(widgetPos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers the event before it returns, so the stored position can be read at
    // once.
    QApplication::sendEvent(table(), &move);
    QCOMPARE(game().state().mouseX, float(stored.x()));
    QCOMPARE(game().state().mouseY, float(stored.y()));
}

// The shot counts, draws the white cue line under the balls and starts the
// white ball's timer; its first tick erases the line and moves the ball.
void WindowTest::doubleClickShoots() {
    // The point is in table coordinates, straight below the ball's centre at 160,368, so the ball
    // is driven upwards and the cue line is vertical.
    window_->shootFrom(160, 430);
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("Shots : 1"));
    QVERIFY(game().timer(1).enabled);
    QCOMPARE(game().timer(1).periodMs, 20);

    const QImage withLine = table()->grab().toImage();
    const QPoint border(TableView::kBorder, TableView::kBorder);
    // The ball reaches down to row 376, so rows 400 and 420 can be white through the line alone.
    // The sample 10 pixels to the left shows that the line is narrow.
    QCOMPARE(rgbText(colourAt(withLine, QPoint(160, 400) + border)), rgbText(kWhite));
    QCOMPARE(rgbText(colourAt(withLine, QPoint(160, 420) + border)), rgbText(kWhite));
    QCOMPARE(rgbText(colourAt(withLine, QPoint(150, 400) + border)), rgbText(kGreen));
    QCOMPARE(rgbText(colourAt(withLine, QPoint(160, 368) + border)), rgbText(kWhite));  // ball on top

    // Exactly one timer period, so one tick runs. The ball started at top 360, and a smaller value
    // means that it moved up, away from the pointer.
    window_->advance(20);
    QVERIFY(game().ball(1).top < 360);
    const QImage after = table()->grab().toImage();
    QCOMPARE(rgbText(colourAt(after, QPoint(160, 420) + border)), rgbText(kGreen));
}

void WindowTest::doubleClickThroughRealMouseEvents() {
    // Widget coordinates: less the border of 2 this is 160,430, the point that doubleClickShoots()
    // uses.
    const QPoint pos(162, 432);
    QTest::mouseMove(table(), pos);
    QTest::mouseDClick(table(), Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("Shots : 1"));
    // No time is advanced in between, so this double-click arrives while the first shot is still
    // under way, and it must count all the same.
    QTest::mouseDClick(table(), Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("Shots : 2"));
}

void WindowTest::ballTimers_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("wait");  // -1: the clock stays unarmed
    // On ball n: nE enable, nD disable, nPm set the period to m ms;
    // Wm moves the clock on by m ms.
    QTest::newRow("no timer") << "" << -1;
    // Enabling alone does not arm the clock; a timer needs a period above 0 as well.
    QTest::newRow("enabled with period 0") << "4E" << -1;
    QTest::newRow("a period, disabled") << "4P20" << -1;
    QTest::newRow("one running") << "4P20 4E" << 20;
    QTest::newRow("period 0 stops the last one") << "4P20 4E 4P0" << -1;
    QTest::newRow("disabled, the last one") << "4P20 4E 4D" << -1;
    // Both timers start at the same moment, so the shorter period decides: 20 comes before 50.
    QTest::newRow("lower ball due first") << "7P50 7E 4P20 4E" << 20;
    // Ball 4 is started at 1000 and due at 1050. Ten milliseconds later ball 7 is started with 20
    // and is due at 1030, which is 20 from the present 1010.
    QTest::newRow("higher ball due first") << "4P50 4E W10 7P20 7E" << 20;
    // As above, but with ball 7 out again the clock has to fall back to ball 4, due at 1050 and so
    // 40 away from 1010.
    QTest::newRow("the first one disabled") << "4P50 4E W10 7P20 7E 7D" << 40;
}

// The window's one ball clock, a precise timer, is armed exactly while
// some ball timer can fire, for the first due moment.
void WindowTest::ballTimers() {
    QFETCH(QString, steps);
    QFETCH(int, wait);
    // Gives the steps a known starting time; running the due ticks lets the window take it up
    // before a timer is set.
    window_->now = 1000;
    window_->runDueTicks();
    // Empty parts are skipped, so the row with an empty string performs no step.
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step.startsWith(QLatin1Char('W'))) {
            window_->advance(step.mid(1).toInt());
            continue;
        }
        // The ball number is a single digit, so these rows can address balls 1 to 9. In 4P20 the
        // ball is 4, the letter is P, and the rest from the third character on is the period.
        const int ball = step.left(1).toInt();
        const QChar what = step.at(1);
        if (what == QLatin1Char('E') || what == QLatin1Char('D'))
            game().setTimerEnabled(ball, what == QLatin1Char('E'));
        if (what == QLatin1Char('P')) game().setTimerPeriod(ball, step.mid(2).toInt());
    }
    window_->present();
    auto* clock = window_->findChild<QTimer*>(QStringLiteral("ballClock"));
    QVERIFY(clock);
    // Qt's coarse timers may be off by 5 percent, which would make the ball ticks of 20 ms uneven.
    QCOMPARE(clock->timerType(), Qt::PreciseTimer);
    QCOMPARE(clock->isActive(), wait >= 0);
    // The interval matters just while the clock is armed; a stopped QTimer still keeps its last
    // one.
    if (wait >= 0) QCOMPARE(clock->interval(), wait);
}

// Unreplaced, the rules' message box is a plain Qt one: no icon, one OK
// button, the given title and text, over the main window.
void WindowTest::messageBox() {
    // A window of its own, because the one from the fixture collects its message boxes as text in
    // boxes, as gameEndsBehindTheInstructions() shows.
    MainWindow fresh;
    std::int64_t now = 0;
    // The window reads its time from this local variable, so its game time moves when the test
    // changes the variable and not with the real clock.
    fresh.setClock([&now] { return now; });
    fresh.game().placeBall(1, 30, 420);  // in a pocket, one tick from lost
    // The ball is lost at its 50th tick in the pocket, so a count of 49 leaves one tick to go.
    fresh.game().state().pocketTicks(1) = 49;
    fresh.game().wakeBall(1);
    // The icon, button count and modality start with values that differ from the expected ones, so
    // that a callback which did not reach the box cannot pass.
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::Warning;
        int buttons = 0;
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
    } seen;
    bool leftOpen = false;
    whenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // If some other modal widget came up it is left alone, and the title check below fails
            // on the empty record.
            if (!box) return;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = int(box->buttons().size());
            seen.parent = box->parentWidget();
            seen.modality = box->windowModality();
            box->button(QMessageBox::Ok)->click();
        },
        &leftOpen);
    // One period of 20 ms, so exactly the missing tick becomes due.
    now = 20;
    fresh.runDueTicks();  // the tick asks for the box and returns
    QVERIFY(fresh.game().endBoxOpen());
    // Runs the event loop until the condition holds. The callback needs this loop to find the box
    // and press OK.
    QTRY_VERIFY(!fresh.game().endBoxOpen());  // OK starts the new game
    QVERIFY(!leftOpen);
    QCOMPARE(seen.title, QStringLiteral("Dulmar"));
    QCOMPARE(seen.text, QStringLiteral("Please try again!"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, 1);
    QCOMPARE(seen.parent, &fresh);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    // The white ball is back at its rack position and the count is at zero, so pressing OK did
    // start a new game.
    QCOMPARE(fresh.game().ball(1).left, 152.0f);
    QCOMPARE(fresh.game().text(TextId::Shots), std::string("Shots : 0"));
}

// A ball that moves repaints its old and new places only; one that moves
// within its pixel repaints nothing.
void WindowTest::movingBallRepaintsOnlyItsAreas() {
    QTest::qWait(50);  // let the first paint of the window settle
    // Installed after the wait above, so that the first full paint of the table is not recorded.
    PaintRecorder recorder;
    table()->installEventFilter(&recorder);

    game().placeBall(2, 128.2f, 264.2f);  // within the same pixel: no repaint
    game().placeBall(7, 150, 290);
    window_->present();
    // Repaints are delivered by the event loop, so the test has to let it run until one arrives.
    QTRY_VERIFY(recorder.paints > 0);
    table()->removeEventFilter(&recorder);

    // The rack position of ball 7, moved by the border of 2; a ball takes up 17 by 17 pixels.
    const QRect oldPlace(144 + 2, 272 + 2, 17, 17);
    const QRect newPlace(150 + 2, 290 + 2, 17, 17);
    // Used for the failure message alone; the checks work on the exact region, since a bounding
    // box would hide a gap between the two places.
    const QRect painted = recorder.painted.boundingRect();
    QVERIFY2(recorder.painted.contains(oldPlace) && recorder.painted.contains(newPlace),
             "a place was not repainted");
    // What is left after taking out both places, widened by 2 pixels for soft edges, was painted
    // needlessly. A repaint of ball 2, which covers columns 130 to 146, would leave columns 130 to
    // 143 over and fail here.
    QVERIFY2((recorder.painted - oldPlace.adjusted(-2, -2, 2, 2) - newPlace.adjusted(-2, -2, 2, 2)).isEmpty(),
             qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                            .arg(painted.x())
                            .arg(painted.y())
                            .arg(painted.width())
                            .arg(painted.height())));
}

// Supplies main() with the QApplication that widgets need. It relies on the class declaration
// alone, so a test function may still be defined after it.
QTEST_MAIN(WindowTest)
// The ball timers keep running behind the instructions dialog: a white ball
// lost meanwhile shows its box over the dialog from inside its tick, and
// after OK the new game is racked while the dialog is still open.
void WindowTest::gameEndsBehindTheInstructions() {
    game().placeBall(1, 30, 420);  // in the bottom-left pocket: lost after 50 ticks
    // Starts the ball's timer; a ball that was merely placed would lie in the pocket without
    // ticking.
    game().wakeBall(1);
    window_->present();
    bool stillOpen = false;
    float whiteLeft = 0;
    // Runs while the F1 key press below is still waiting for the dialog to close.
    whenModal([&](QWidget* modal) {
        window_->advance(50 * 20);  // a second passes behind the dialog
        // Being the active modal widget again means that the message box is gone and the dialog
        // still blocks the main window.
        stillOpen = modal->isVisible() && QApplication::activeModalWidget() == modal;
        // Read before the dialog is accepted, which proves that the rack was set up while it was
        // open and not on its closing.
        whiteLeft = game().ball(1).left;
        qobject_cast<QDialog*>(modal)->accept();
    });
    QVERIFY(activateWindow());
    pressKey(window_.get(), Qt::Key_F1);
    // Compares the whole list, so a second box for the same loss would fail as well.
    QCOMPARE(window_->boxes, QStringList{QStringLiteral("Dulmar: Please try again!")});
    QVERIFY(stillOpen);
    QCOMPARE(whiteLeft, 152.0f);
    QCOMPARE(game().ball(1).top, 360.0f);
    // The new game starts at rest, with the white ball's timer stopped too although it was running
    // when the ball was lost.
    for (int n = 1; n <= kBalls; ++n) QVERIFY(!game().timer(n).enabled);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

#include "window_test.moc"
