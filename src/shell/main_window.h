// Dulmar: the main window. It lays out the controls, owns the game and its
// window system, and turns menu, mouse and timer events into the game's
// handlers. It holds no game rule of its own.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <memory>

#include "game/game.h"
#include "table_scene.h"

class QLabel;
class QLineEdit;
class QLocale;

namespace dulmar {

class QtWindowSystem;
class TableView;

// The clock's time format: the locale's own long time format, which has the
// seconds, without its time-zone part, which would not fit the label.
QString clockFormat(const QLocale& locale);

// Places a top-level window's frame in the middle of its screen; called
// when it is about to be shown, as only then is the frame known.
void centreOnScreen(QWidget* window);

class Dulmar : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 483;
    static constexpr int kClientHeight = 485;
    static constexpr int kClockPeriodMs = 1000;

    explicit Dulmar(QWidget* parent = nullptr);
    ~Dulmar() override;

    Game& game() { return *game_; }
    QtWindowSystem& windowSystem() { return *ws_; }

public slots:
    void mnuNew_Click();
    void mnuexit_Click();
    void mnuInstructions_Click();
    void Timer11_Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void makeAccessible();
    void PicBk_MouseMove(float x, float y);
    void PicBk_DBLClick();
    void clearNativeCaption();

    TableScene scene_;
    TableView* PicBk_ = nullptr;
    QLabel* lblinfo_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    QLineEdit* Text2_ = nullptr;
    QLabel* Label1_ = nullptr;
    QTimer Timer11_{this};
    bool centred_ = false;
    // Declared in this order so the game, which refers to the window
    // system, goes first.
    std::unique_ptr<QtWindowSystem> ws_;
    std::unique_ptr<Game> game_;
};

}  // namespace dulmar
