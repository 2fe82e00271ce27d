#include "shell/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/quote.h"
#include "game/recording.h"
#include "look/look.h"
#include "player/player.h"
#include "shell/about_box.h"
#include "shell/art.h"
#include "shell/instructions_dialog.h"
#include "shell/message_box.h"
#include "shell/platform.h"
#include "shell/sunken_border.h"
#include "shell/table_view.h"

namespace dulmar {

namespace {

QColor colour(std::uint32_t rgb) { return QColor::fromRgb(0xFF000000u | rgb); }
QRect toQRect(look::Rect r) { return {r.x, r.y, r.width, r.height}; }

void paintColours(QWidget* w, QPalette::ColorRole background, std::uint32_t text,
                  QPalette::ColorRole textRole) {
    QPalette pal = w->palette();
    pal.setColor(background, colour(look::kPanelBackground));
    pal.setColor(textRole, colour(text));
    w->setPalette(pal);
}

QLabel* makeLabel(QWidget* parent, const look::Panel& panel, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(panel.objectName));
    label->setGeometry(toQRect(panel.place));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(look::kLabelFrame);
    label->setAlignment(align);
    // The text box from the look, not from the font: inside the frame, a
    // label indents its text on the sides it is aligned to (the
    // information's left and top), by half an "x" unless told.
    const look::Insets& in = panel.textBox;
    label->setIndent(in.left - look::kLabelFrame);
    label->setAutoFillBackground(true);
    paintColours(label, QPalette::Window, panel.text, QPalette::WindowText);
    return label;
}

QLineEdit* makeTextBox(QWidget* parent, const look::Panel& panel) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(panel.objectName));
    edit->setGeometry(toQRect(panel.place));
    edit->setAlignment(Qt::AlignCenter);
    paintColours(edit, QPalette::Base, panel.text, QPalette::Text);
    giveSunkenBorder(edit);
    // A line edit lays its text 2 pixels in from its frame across and 1
    // along; the look's text box adds any more.
    const look::Insets& in = panel.textBox;
    const int across = look::kCounterBorderWidth + 2;
    const int along = look::kCounterBorderWidth + 1;
    edit->setTextMargins(in.left - across, in.top - along, in.right - across, in.bottom - along);
    return edit;
}

// The table is a picture the player aims on, not a frame: it is announced
// as a drawing surface.
class TableAccessible : public QAccessibleWidget {
public:
    explicit TableAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Canvas) {}
};

// The information text and the clock carry a fixed name ("Clock") and
// expose what they show as their value and as their text, the way the
// counter boxes do; a plain label would give up its text as soon as it is
// named. Desktop screen readers (AT-SPI) read a label's words through the
// text interface only.
class CaptionAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CaptionAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Read only, with no caret and no selection.
    QString text(int startOffset, int endOffset) const override {
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return QString();
    }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString shown() const { return static_cast<const QLabel*>(widget())->text(); }
};

constexpr char kCaptionProperty[] = "dulmarCaption";
constexpr char kAnnouncerProperty[] = "dulmarAnnouncer";

// The game's events in words, as a notification: what a screen reader
// speaks as it changes, with nothing drawn.
class AnnouncerAccessible : public CaptionAccessible {
public:
    explicit AnnouncerAccessible(QLabel* label) : CaptionAccessible(label) {}
    QAccessible::Role role() const override { return QAccessible::Notification; }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == QLatin1String("dulmar::TableView")) return new TableAccessible(w);
    auto* label = qobject_cast<QLabel*>(w);
    if (label && label->property(kAnnouncerProperty).toBool()) return new AnnouncerAccessible(label);
    if (label && label->property(kCaptionProperty).toBool()) return new CaptionAccessible(label);
    return nullptr;
}

// Shows `text` in a named label and tells a screen reader of the change,
// which Qt does only for a label without a name; `again`: even when the
// label shows those words already (an announcement said twice).
void setCaption(QLabel* label, const QString& text, bool again = false) {
    const QString old = label->text();
    if (old == text && !again) return;
    label->setText(text);
    if (!QAccessible::isActive()) return;
    QAccessibleTextUpdateEvent words(label, 0, old, text);
    QAccessible::updateAccessibility(&words);
    QAccessibleValueChangeEvent value(label, text);
    QAccessible::updateAccessibility(&value);
}

void describe(QWidget* w, const char* name, const char* description) {
    w->setAccessibleName(QCoreApplication::translate("dulmar::MainWindow", name));
    w->setAccessibleDescription(QCoreApplication::translate("dulmar::MainWindow", description));
}
void describe(QWidget* w, const look::Panel& panel) { describe(w, panel.accessibleName, panel.description); }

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

MainWindow::MainWindow(QWidget* parent)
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

    table_ = new TableView(session_.game().table(), client);
    table_->setObjectName(QStringLiteral("PicBk"));
    table_->setGeometry(QRect(QPoint(look::kTableBox.x, look::kTableBox.y), table_->sizeHint()));

    infoLabel_ = makeLabel(client, look::kInfoPanel, Qt::AlignLeft | Qt::AlignTop);
    infoLabel_->setWordWrap(true);
    shotsBox_ = makeTextBox(client, look::kShotsPanel);
    ballsLeftBox_ = makeTextBox(client, look::kBallsLeftPanel);
    clockLabel_ = makeLabel(client, look::kClockPanel, Qt::AlignCenter);
    replayLabel_ = makeLabel(client, look::kReplayPanel, Qt::AlignLeft | Qt::AlignTop);
    replayLabel_->setWordWrap(true);
    replayLabel_->setText(tr(look::kReplayText));
    replayLabel_->hide();
    // Shown, so that it is read, but with no size, so that nothing is drawn.
    announcer_ = new QLabel(client);
    announcer_->setObjectName(QStringLiteral("announcer"));
    announcer_->setGeometry(0, 0, 0, 0);

    buildMenus();
    makeAccessible();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    platform::refuseMaximize(this);

    connect(table_, &TableView::mouseMoved, this, &MainWindow::aim);
    connect(table_, &TableView::pressed, this, &MainWindow::press);
    connect(table_, &TableView::keyPressed, this, &MainWindow::keyPressed);
    connect(table_, &TableView::keyReleased, this,
            [this](Key key, qint64 stamp) { session_.keyUp(key, stamp); });
    connect(table_, &TableView::keysLost, this, [this] { session_.keysLost(); });

    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
    ballClock_.setObjectName(QStringLiteral("ballClock"));
    ballClock_.setSingleShot(true);
    // Coarse timers drift by up to 5%, and the rules count ticks.
    ballClock_.setTimerType(Qt::PreciseTimer);
    connect(&ballClock_, &QTimer::timeout, this, &MainWindow::runDueTicks);

    showEndBox = [this](const QString& text, const QString& title) {
        QMessageBox* box = makeMessageBox(this, title, text);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        connect(box, &QDialog::finished, this, [this, id = session_.endBoxId()] {
            endBox_ = nullptr;
            answerEndBox(id);
            takeBackFocus();
        });
        endBox_ = box;
        box->show();
    };
    closeEndBox = [this] {
        if (!endBox_) return;
        QMessageBox* box = endBox_;
        endBox_ = nullptr;
        box->close();
    };

    const QString filter = tr("Dulmar replays (*.%1)").arg(QLatin1String(kReplayExtension));
    askReplayToOpen = [this, filter] {
        return QFileDialog::getOpenFileName(this, tr("Open Replay"), QString(), filter);
    };
    askReplayToSave = [this, filter] {
        QFileDialog dialog(this, tr("Save Replay"), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QLatin1String(kReplayExtension));
        dialog.selectFile(QLatin1String(kReplayDefaultName));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    showReplayError = [this](const QString& text) {
        QMessageBox* box = makeMessageBox(this, QString::fromLatin1(kEndBoxTitle), text);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        connect(box, &QDialog::finished, this, &MainWindow::takeBackFocus);
        box->show();
    };

    // The player's keys and clicks end a demo, wherever they go.
    QCoreApplication::instance()->installEventFilter(this);

    // The game starts racked, and its first changes say so.
    present();

    clockTimer_.setObjectName(QStringLiteral("Timer11"));
    connect(&clockTimer_, &QTimer::timeout, this, &MainWindow::updateClock);
    clockTimer_.start(kClockPeriodMs);

    adjustSize();
}

MainWindow::~MainWindow() = default;

void MainWindow::makeAccessible() {
    // The caption stays empty; a screen reader still names the window.
    setAccessibleName(QStringLiteral("Dulmar"));
    // Marked before they are named: naming one already makes its interface.
    infoLabel_->setProperty(kCaptionProperty, true);
    clockLabel_->setProperty(kCaptionProperty, true);
    replayLabel_->setProperty(kCaptionProperty, true);
    announcer_->setProperty(kAnnouncerProperty, true);
    describe(table_, look::kTableName, look::kTableDescription);
    describe(infoLabel_, look::kInfoPanel);
    describe(shotsBox_, look::kShotsPanel);
    describe(ballsLeftBox_, look::kBallsLeftPanel);
    describe(clockLabel_, look::kClockPanel);
    describe(replayLabel_, look::kReplayPanel);
    announcer_->setAccessibleName(tr("Game events"));

    // The keyboard starts on the table rather than in the shot counter,
    // whose blinking caret would look like something to type into.
    table_->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(table_, shotsBox_);
    setTabOrder(shotsBox_, ballsLeftBox_);
    table_->setFocus();
}

void MainWindow::buildMenus() {
    menuBar()->setNativeMenuBar(false);
    // As high as the look says, whatever the font: the page's is the same.
    menuBar()->setFixedHeight(look::kMenuBarHeight);
    // What each item of the look's menus does here.
    const std::pair<std::string_view, void (MainWindow::*)()> actions[] = {
        {look::kNewItem.objectName, &MainWindow::newGame},
        {look::kHintItem.objectName, &MainWindow::showHint},
        {look::kUndoItem.objectName, &MainWindow::undoShot},
        {look::kDemoItem.objectName, &MainWindow::startDemo},
        {look::kOpenReplayItem.objectName, &MainWindow::openReplayFile},
        {look::kSaveReplayFileItem.objectName, &MainWindow::saveReplayFile},
        {look::kExitItem.objectName, &MainWindow::exit},
        {look::kInstructionsItem.objectName, &MainWindow::showInstructions},
        {look::kAboutItem.objectName, &MainWindow::showAbout},
    };
    const auto translated = [](const char* text) {
        return QCoreApplication::translate("dulmar::MainWindow", text);
    };
    for (const look::Menu& m : look::kWindowMenus) {
        QMenu* menu = menuBar()->addMenu(translated(m.caption));
        menu->setObjectName(QLatin1String(m.objectName));
        for (std::size_t i = 0; i < m.size; ++i) {
            const look::MenuItem& item = m.items[i];
            if (*item.caption == '\0') {
                QAction* separator = menu->addSeparator();
                if (*item.objectName != '\0') separator->setObjectName(QLatin1String(item.objectName));
                continue;
            }
            QAction* action = menu->addAction(translated(item.caption));
            action->setObjectName(QLatin1String(item.objectName));
            if (*item.shortcut != '\0')
                action->setShortcut(QKeySequence(QLatin1String(item.shortcut), QKeySequence::PortableText));
            // A key that starts something acts once a fresh press: a held
            // F2 is one new game, not one for each of the system's repeats.
            action->setAutoRepeat(false);
            const auto* does = std::find_if(std::begin(actions), std::end(actions),
                                            [&](const auto& a) { return a.first == item.objectName; });
            // Every item of the window's menus has its action above.
            Q_ASSERT(does != std::end(actions));
            if (does != std::end(actions)) connect(action, &QAction::triggered, this, does->second);
            // The items that depend on the game, kept for updateActions().
            const std::string_view name = item.objectName;
            if (name == look::kHintItem.objectName) hintAction_ = action;
            if (name == look::kDemoItem.objectName) demoAction_ = action;
            if (name == look::kUndoItem.objectName) undoAction_ = action;
        }
    }
}

void MainWindow::exit() { close(); }

void MainWindow::showHint() {
    // The table as it stands now: a shot stops every ball where it is.
    session_.play(Input::time(clock_()));
    if (session_.replaying() || session_.endBoxId() != 0) return;
    const player::Hint h = player::hint(session_.game());
    if (h.any) session_.aimAt(h.shot.aimX, h.shot.aimY, clock_());
    present();
    // Said as the game's events are.
    setCaption(announcer_, QString::fromStdString(player::hintWords(h)), true);
}

void MainWindow::undoShot() {
    if (session_.undo(clock_())) present();
}

void MainWindow::updateActions() {
    // No hint or demo for a replay, nor for a game its box has ended.
    const bool playable = !session_.replaying() && session_.endBoxId() == 0;
    if (hintAction_) hintAction_->setEnabled(playable);
    if (demoAction_) demoAction_->setEnabled(playable);
    if (undoAction_) undoAction_->setEnabled(session_.canUndo());
}

void MainWindow::showAbout() {
    showAboutBox(this);
    takeBackFocus();
}

void MainWindow::takeBackFocus() {
    // Another box may still be up (the end box over the replay error).
    if (!isVisible() || QApplication::activeModalWidget()) return;
    activateWindow();
}

void MainWindow::setClock(std::function<std::int64_t()> clock) {
    clock_ = std::move(clock);
    armedFor_ = kNever;
    armBallClock();
}

// Every event is one input record on the window's clock; the rules run the
// ticks due before it, then the input, and present() shows the outcome.
void MainWindow::newGame() { play(Input::newGame(clock_())); }

void MainWindow::aim(float x, float y) { play(Input::aim(clock_(), x, y)); }

void MainWindow::keyPressed(Key key, bool shift, bool autoRepeat, qint64 stamp) {
    session_.keyDown(key, shift, autoRepeat, stamp, clock_());
    present();
}

void MainWindow::press(int number, float x, float y, qint64 stamp) {
    if (session_.press(number, x, y, stamp, clock_())) present();
}

void MainWindow::runDueTicks() {
    session_.play(Input::time(clock_()));
    if (demo_.playing()) {
        demo_.advance(session_, clock_());
        if (!demo_.playing()) demoEnded();
    }
    present();
}

void MainWindow::startDemo() {
    demo_.start(session_, clock_());
    present();
    if (!demo_.playing()) demoEnded();
}

void MainWindow::demoEnded() {
    const std::string words = demo_.endWords();
    if (!words.empty()) setCaption(announcer_, QString::fromStdString(words), true);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Any key, click or menu command of the player's ends the demo (and
    // then does what it does); the demo's own menu command starts it again.
    if (demo_.playing()) {
        const QEvent::Type t = event->type();
        if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride || t == QEvent::MouseButtonPress ||
            t == QEvent::TouchBegin) {
            demo_.stop();
            demoEnded();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::endBoxClosed() { answerEndBox(session_.endBoxId()); }

void MainWindow::answerEndBox(std::uint64_t box) {
    // Nothing to show where the box was answered already (by a replay).
    if (session_.answerEndBox(box, clock_())) present();
}

void MainWindow::play(const Input& in) {
    session_.play(in);
    present();
}

void MainWindow::present() {
    // Only what changed: a tick of rolling balls moves balls and nothing else.
    const Update u = session_.takeUpdate();
    const Changes& c = u.changes;
    const Game& game = session_.game();
    if (c.balls != 0) table_->ballsChanged(c.balls);
    if (c.lines) table_->linesChanged();
    if (c.text(TextId::Shots)) shotsBox_->setText(QString::fromStdString(game.text(TextId::Shots)));
    if (c.text(TextId::BallsLeft))
        ballsLeftBox_->setText(QString::fromStdString(game.text(TextId::BallsLeft)));
    if (c.text(TextId::Info)) setCaption(infoLabel_, QString::fromStdString(game.text(TextId::Info)));
    if (u.aimMark) table_->setAimMark(session_.keyAimShown(), session_.aimX(), session_.aimY());
    if (u.tableWords) showTableWords();
    if (u.replay) replayLabel_->setVisible(session_.replaying());
    if (u.events) announce(session_.takeEvents());
    updateActions();
    armBallClock();
    // A replay answers its box itself; the one on the screen goes with it.
    if (u.endBoxTakenDown) closeEndBox();
    // Last, as a box that a test answers at once starts the next game here.
    if (c.endBoxOpened && game.endBoxOpen())
        showEndBox(
            QString::fromUtf8(game.endBoxText().data(), static_cast<qsizetype>(game.endBoxText().size())),
            QString::fromLatin1(kEndBoxTitle));
}

void MainWindow::openReplayFile() {
    const QString path = askReplayToOpen();
    takeBackFocus();
    if (!path.isEmpty()) openReplay(path);
}

void MainWindow::saveReplayFile() {
    const QString path = askReplayToSave();
    takeBackFocus();
    if (!path.isEmpty()) saveReplay(path);
}

namespace {

// A file's name as a message shows it, quoted as every outside word is:
// from the system's bytes, so that a name that is not UTF-8 shows what
// it holds (\xe9) instead of a replacement character.
QString quotedName(const QByteArray& name) {
    const QByteArray base = name.mid(name.lastIndexOf('/') + 1);
    return QString::fromStdString(
        quoteWord(std::string_view(base.constData(), static_cast<std::size_t>(base.size()))));
}

QString quotedName(const QString& path) { return quotedName(QFile::encodeName(path)); }

}  // namespace

bool MainWindow::openReplay(const QByteArray& name) {
    const auto refuse = [&](const QString& reason) {
        showReplayError(tr("Cannot play the replay %1: %2").arg(quotedName(name), reason));
        return false;
    };
    // A replay is read from a regular file only: opening a FIFO waits for
    // a writer, and a device may never end. The open does not wait, and
    // what it opened is told by the descriptor itself, so that nothing put
    // in the name's place meanwhile is read instead.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return refuse(qt_error_string(errno) + QLatin1Char('.'));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString() + QLatin1Char('.'));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(qt_error_string(errno) + QLatin1Char('.'));
    if (S_ISDIR(st.st_mode)) return refuse(tr("it is a folder."));
    if (!S_ISREG(st.st_mode)) return refuse(tr("not a regular file, so no replay."));
    // One byte more than a replay may hold tells a file that is too large
    // without reading it all.
    const QByteArray bytes = file.read(static_cast<qint64>(kReplayMaxBytes) + 1);
    if (file.error() != QFileDevice::NoError) return refuse(file.errorString() + QLatin1Char('.'));
    if (static_cast<std::size_t>(bytes.size()) > kReplayMaxBytes)
        return refuse(tr("larger than %1 KiB, so no replay.").arg(kReplayMaxBytes / 1024));
    const auto read = readReplay(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (const auto* error = std::get_if<ReplayError>(&read))
        return refuse(QString::fromStdString(error->message()) + QLatin1Char('.'));
    session_.startReplay(std::get<Recording>(read), clock_());
    present();
    return true;
}

bool MainWindow::saveReplay(const QString& path) {
    // A game too long to read back is not written at all.
    const std::optional<std::string> replay = writeReplay(session_.recording());
    if (!replay) {
        showReplayError(
            tr("Cannot save the replay %1: the game is too long for a replay.").arg(quotedName(path)));
        return false;
    }
    const std::string& text = *replay;
    QSaveFile file(path);
    // Unbuffered, so that every failure shows at the write that meets it:
    // QSaveFile does not notice a failed flush of its buffer at commit(),
    // and would put a cut file in place of the old one. A short write is
    // followed by another, which then says why the disk took no more.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (std::size_t done = 0; written && done < text.size();) {
        const qint64 n = file.write(text.data() + done, static_cast<qint64>(text.size() - done));
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    if (written && file.flush() && file.commit()) return true;
    // Read before cancelWriting(), which puts its own words in its place.
    // Where Qt's words hold the path, it is quoted as the name is: a
    // right-to-left mark in a folder's name would turn the message round.
    QString reason = file.errorString();
    reason.replace(path, QString::fromStdString(quoteWord(QFile::encodeName(path).toStdString())));
    if (file.isOpen()) file.cancelWriting();
    showReplayError(tr("Cannot save the replay %1: %2.").arg(quotedName(path), reason));
    return false;
}

void MainWindow::showTableWords() {
    const std::string& words = session_.tableWords();
    // Qt tells a screen reader of the change itself.
    table_->setAccessibleDescription(
        words.empty() ? QCoreApplication::translate("dulmar::MainWindow", look::kTableDescription)
                      : QString::fromStdString(words));
}

void MainWindow::announce(const std::vector<Event>& events) {
    QString words;
    for (const Event& e : events) {
        if (!words.isEmpty()) words += QLatin1Char(' ');
        words += QString::fromStdString(eventWords(e));
    }
    // Said again even when the words are those of the last announcement.
    setCaption(announcer_, words, true);
}

void MainWindow::armBallClock() {
    // A replay's next record is due too, not only the next tick.
    // The demo's next aim or shot too, where it plays.
    const std::int64_t due = std::min(session_.nextDueOnFrontEndClock(), demo_.nextDue(session_));
    if (due == kNever) {
        ballClock_.stop();
        return;
    }
    // Most calls find the clock already armed for the same tick: an input,
    // or a present() with nothing new. Restarting it costs a system call.
    if (ballClock_.isActive() && due == armedFor_) return;
    armedFor_ = due;
    const std::int64_t wait = std::clamp<std::int64_t>(due - clock_(), 0, std::numeric_limits<int>::max());
    ballClock_.start(static_cast<int>(wait));
}

void MainWindow::showInstructions() {
    // Made afresh at each opening, gone at its closing: it keeps nothing.
    InstructionsDialog dialog(this);
    dialog.exec();
    takeBackFocus();
}

void MainWindow::updateClock() {
    const QLocale locale = QLocale::system();
    setCaption(clockLabel_, locale.toString(QTime::currentTime(), clockFormat(locale)));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Here the native window exists, so its frame is known, but it is not
    // on the screen yet: it appears in the middle at once.
    if (!centred_) centreOnScreen(this);
    centred_ = true;
    // The main window's caption is empty on purpose, and Qt would put the
    // application's name there.
    platform::clearCaption(this);
}

}  // namespace dulmar
