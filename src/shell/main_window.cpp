#include "main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QTime>

#include "about_box.h"
#include "art.h"
#include "instructions_dialog.h"
#include "platform.h"
#include "qt_window_system.h"
#include "sunken_border.h"
#include "table_view.h"

namespace dulmar {

namespace {

constexpr QRgb kMaroon = qRgb(128, 0, 0);

void paintColours(QWidget* w, QPalette::ColorRole background, QRgb text, QPalette::ColorRole textRole) {
    QPalette pal = w->palette();
    pal.setColor(background, QColor::fromRgb(kMaroon));
    pal.setColor(textRole, QColor::fromRgb(text));
    w->setPalette(pal);
}

QLabel* makeLabel(QWidget* parent, const char* name, QRect geometry, QRgb text, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setAlignment(align);
    label->setAutoFillBackground(true);
    paintColours(label, QPalette::Window, text, QPalette::WindowText);
    return label;
}

QLineEdit* makeTextBox(QWidget* parent, const char* name, QRect geometry, QRgb text) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    edit->setAlignment(Qt::AlignCenter);
    paintColours(edit, QPalette::Base, text, QPalette::Text);
    giveSunkenBorder(edit);
    return edit;
}

// The table is a picture the player aims on, not a frame: it is announced
// as a drawing surface.
class TableAccessible : public QAccessibleWidget {
public:
    explicit TableAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Canvas) {}
};

// The information text and the clock carry a fixed name ("Clock") and
// expose what they show as their value, the way the counter boxes do; a
// plain label would give up its text as soon as it is named.
class CaptionAccessible : public QAccessibleWidget {
public:
    explicit CaptionAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

constexpr char kCaptionProperty[] = "dulmarCaption";

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == QLatin1String("dulmar::TableView")) return new TableAccessible(w);
    if (auto* label = qobject_cast<QLabel*>(w); label && label->property(kCaptionProperty).toBool())
        return new CaptionAccessible(label);
    return nullptr;
}

void describe(QWidget* w, const QString& name, const QString& description) {
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
}

}  // namespace

void centreOnScreen(QWidget* window) {
    const QSize frame = window->frameGeometry().size();
    const QPoint centre = window->screen()->availableGeometry().center();
    window->move(centre - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2));
}

QString clockFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.trimmed();
}

Dulmar::Dulmar(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Dulmar"));
    // Before any control exists, so that no interface is made without it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setWindowIcon(art::windowIcon());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    // The background is the system colour for menu text: black on the
    // standard scheme.
    client->setAutoFillBackground(true);
    QPalette clientPalette = client->palette();
    clientPalette.setColor(QPalette::Window, clientPalette.color(QPalette::WindowText));
    client->setPalette(clientPalette);
    setCentralWidget(client);

    PicBk_ = new TableView(scene_, client);
    PicBk_->setObjectName(QStringLiteral("PicBk"));
    PicBk_->setGeometry(QRect(QPoint(8, 8), PicBk_->sizeHint()));

    lblinfo_ = makeLabel(client, "lblinfo", {344, 48, 121, 89}, qRgb(255, 128, 255),
                         Qt::AlignLeft | Qt::AlignTop);
    lblinfo_->setWordWrap(true);
    Text1_ = makeTextBox(client, "Text1", {360, 200, 97, 27}, qRgb(255, 0, 255));
    Text2_ = makeTextBox(client, "Text2", {360, 296, 97, 25}, qRgb(192, 0, 192));
    Label1_ = makeLabel(client, "Label1", {360, 384, 97, 25}, qRgb(192, 0, 192), Qt::AlignCenter);

    buildMenus();
    makeAccessible();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    ws_ = std::make_unique<QtWindowSystem>(
        scene_, QtWindowSystem::Controls{PicBk_, Text1_, Text2_, lblinfo_, this});
    game_ = std::make_unique<Game>(*ws_);
    ws_->onTick = [game = game_.get()](int ball) { game->Timer_Timer(ball); };
    connect(PicBk_, &TableView::mouseMoved, this, &Dulmar::PicBk_MouseMove);
    connect(PicBk_, &TableView::doubleClicked, this, &Dulmar::PicBk_DBLClick);

    game_->Form_Load();

    Timer11_.setObjectName(QStringLiteral("Timer11"));
    connect(&Timer11_, &QTimer::timeout, this, &Dulmar::Timer11_Timer);
    Timer11_.start(kClockPeriodMs);

    adjustSize();
}

Dulmar::~Dulmar() = default;

void Dulmar::makeAccessible() {
    // Marked before they are named: naming one already makes its interface.
    lblinfo_->setProperty(kCaptionProperty, true);
    Label1_->setProperty(kCaptionProperty, true);
    describe(PicBk_, tr("Billiard table"),
             tr("The pointer is the tip of the cue; double-click to shoot the white ball away from it."));
    describe(lblinfo_, tr("Information"), tr("How to shoot, and what happened in the game"));
    describe(Text1_, tr("Shots"), tr("Shots played in this game"));
    describe(Text2_, tr("Balls left"), tr("Object balls still on the table"));
    describe(Label1_, tr("Clock"), tr("The time of day"));

    // The keyboard starts on the table rather than in the shot counter,
    // whose blinking caret would look like something to type into.
    PicBk_->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(PicBk_, Text1_);
    setTabOrder(Text1_, Text2_);
    PicBk_->setFocus();
}

void Dulmar::buildMenus() {
    menuBar()->setNativeMenuBar(false);

    QMenu* mnuGame = menuBar()->addMenu(tr("&Game"));
    mnuGame->setObjectName(QStringLiteral("mnuGame"));
    QAction* mnuNew = mnuGame->addAction(tr("&New"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    mnuNew->setShortcut(Qt::Key_F2);
    connect(mnuNew, &QAction::triggered, this, &Dulmar::mnuNew_Click);
    mnuGame->addSeparator()->setObjectName(QStringLiteral("o"));
    QAction* mnuExit = mnuGame->addAction(tr("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &Dulmar::mnuexit_Click);

    QMenu* mnuHelp = menuBar()->addMenu(tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    QAction* mnuInstructions = mnuHelp->addAction(tr("&Playing Instructions..."));
    mnuInstructions->setObjectName(QStringLiteral("mnuInstructions"));
    mnuInstructions->setShortcut(Qt::Key_F1);
    connect(mnuInstructions, &QAction::triggered, this, &Dulmar::mnuInstructions_Click);
    mnuHelp->addSeparator();
    QAction* mnuAbout = mnuHelp->addAction(tr("&About Dulmar"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, [this] { showAboutBox(this); });
}

void Dulmar::mnuNew_Click() { game_->mnuNew_Click(); }

void Dulmar::mnuexit_Click() { close(); }

void Dulmar::mnuInstructions_Click() {
    // Made afresh at each opening, gone at its closing: it keeps nothing.
    frmInstructBox dialog(this);
    dialog.exec();
}

void Dulmar::Timer11_Timer() {
    const QLocale locale = QLocale::system();
    Label1_->setText(locale.toString(QTime::currentTime(), clockFormat(locale)));
}

void Dulmar::PicBk_MouseMove(float x, float y) { game_->PicBk_MouseMove(0, 0, x, y); }

void Dulmar::PicBk_DBLClick() { game_->PicBk_DBLClick(); }

void Dulmar::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Here the native window exists, so its frame is known, but it is not
    // on the screen yet: it appears in the middle at once.
    if (!centred_) centreOnScreen(this);
    centred_ = true;
    clearNativeCaption();
}

// Qt never leaves an X window's name empty: it falls back to the
// application name. The main window's caption is empty on purpose, so
// the name is cleared on the X window itself before it is mapped.
void Dulmar::clearNativeCaption() { platform::clearCaption(this); }

}  // namespace dulmar
