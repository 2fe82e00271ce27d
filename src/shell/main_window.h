// The main window. It lays out the controls, owns the player's session
// (the game, its recording, the keys' aim and a replay), turns menu,
// mouse, key and clock events into calls of it, and shows what changed.
// It holds no game rule of its own.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "game/game.h"
#include "game/session.h"
#include "look/look.h"
#include "player/demo.h"

class QAction;
class QLabel;
class QLineEdit;
class QLocale;
class QMessageBox;

namespace dulmar {

class TableView;

// The clock's time format: the locale's own long time format, which has the
// seconds, without its time-zone part, which would not fit the label.
QString clockFormat(const QLocale& locale);

// Places a top-level window's frame in the middle of its screen; called
// when it is about to be shown, as only then is the frame known.
void centreOnScreen(QWidget* window);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = look::kClientWidth;
    static constexpr int kClientHeight = look::kClientHeight;
    static constexpr int kClockPeriodMs = look::kClockPeriodMs;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    const Game& game() const { return session_.game(); }
    // For tests that set up a position; call present() after a change.
    Game& game() { return session_.game(); }
    // The game with its recording, the keys' aim and a replay.
    const Session& session() const { return session_; }

    // The clock that drives the ball ticks, in milliseconds; a test puts its
    // own in, so that the table follows the time it gives.
    void setClock(std::function<std::int64_t()> clock);
    // Shows the game-end box. It must not block: the game goes on when
    // endBoxClosed() is called. Tests put in one that answers at once.
    std::function<void(const QString& text, const QString& title)> showEndBox;
    // Takes down the box showEndBox put up when the game answered it
    // itself (a replay's recorded answer). Its closing may still report an
    // answer: the session ignores an answer to a box no longer open.
    std::function<void()> closeEndBox;

    // --- Replays. A replay file opened or saved; false, with one message
    // box saying why, when it could not be (the game in play untouched).
    bool openReplay(const QString& path) { return openReplay(QFile::encodeName(path)); }
    // The same for a file named by the system's own bytes, which need not
    // be UTF-8 (a name from the command line).
    bool openReplay(const QByteArray& name);
    bool saveReplay(const QString& path);
    // The file dialogs that ask for a file to open or save: an empty path
    // is no file. Tests put in their own.
    std::function<QString()> askReplayToOpen;
    std::function<QString()> askReplayToSave;
    // Shows a fault with a replay file; must not block, as showEndBox.
    std::function<void(const QString& text)> showReplayError;

public slots:
    void newGame();
    void showInstructions();
    void updateClock();
    // Runs the ball ticks due by now and shows the table as they left it.
    void runDueTicks();
    // The player answered the game-end box open now.
    void endBoxClosed();
    // Game > Open Replay... and Game > Save Replay...
    void openReplayFile();
    void saveReplayFile();
    // Shows what the rules changed, asks for the game-end box when one is
    // due, and arms the ball clock for the next tick.
    void present();

protected:
    void showEvent(QShowEvent* event) override;
    // Sees the player's keys and clicks anywhere in the program: they end
    // a demo.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void exit();
    void showAbout();
    // Game > Hint: the computer's shot for the table as it stands, shown as
    // the keys' aim and said in words.
    void showHint();
    // Game > Undo Shot: the last shot taken back.
    void undoShot();
    // Game > Demo: the computer plays from the table as it stands.
    void startDemo();
    void demoEnded();
    // The menu items that depend on the game: Hint and Undo Shot.
    void updateActions();
    // A box or dialog of the window's has closed: the window is made active
    // again, as a window manager would. Without one, the focus stays where
    // the box left it: keys still reach the table, but the shortcuts (F1,
    // Ctrl+S), which act only in an active window, would not.
    void takeBackFocus();
    void makeAccessible();
    void aim(float x, float y);
    void press(int number, float x, float y, qint64 stamp);
    void answerEndBox(std::uint64_t box);
    void keyPressed(Key key, bool shift, bool autoRepeat, qint64 stamp);
    void showTableWords();
    void announce(const std::vector<Event>& events);
    void play(const Input& in);
    void armBallClock();

    Session session_;
    TableView* table_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QLineEdit* shotsBox_ = nullptr;
    QLineEdit* ballsLeftBox_ = nullptr;
    QLabel* clockLabel_ = nullptr;
    QLabel* replayLabel_ = nullptr;  // shown while a replay plays
    // Not drawn: what a screen reader announces of the game's events.
    QLabel* announcer_ = nullptr;
    QTimer clockTimer_{this};
    // One timer for all ten balls, armed for the next tick that falls due.
    QTimer ballClock_{this};
    QElapsedTimer elapsed_;
    std::function<std::int64_t()> clock_;
    std::int64_t armedFor_ = kNever;  // the tick the ball clock is armed for
    bool centred_ = false;
    QPointer<QMessageBox> endBox_;   // the box showEndBox put up, while open
    QAction* hintAction_ = nullptr;  // Game > Hint, kept by buildMenus()
    QAction* undoAction_ = nullptr;  // Game > Undo Shot, likewise
    QAction* demoAction_ = nullptr;  // Game > Demo, likewise
    player::Demo demo_;
};

}  // namespace dulmar
