// PicBk: the table picture inside a 2-pixel sunken border, the lines drawn
// on it, the ten balls and the keys' aim mark. It paints what the rules'
// table holds and reports pointer moves and double-clicks in table pixels,
// and the keys that aim and shoot.
#pragma once

#include <QFrame>
#include <QPixmap>

#include <array>
#include <cstdint>

#include "game/game.h"

namespace dulmar {

class TableView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBorder = 2;
    static constexpr int kLinePenWidth = 2;

    explicit TableView(const Table& table, QWidget* parent = nullptr);

    // Schedules repaints for the balls whose bits are set (bit n - 1 for
    // ball n): where each was last shown and where it is now. A ball that
    // lands on the same device pixel costs nothing.
    void ballsChanged(std::uint16_t balls);
    // Schedules a repaint of the area the drawn lines covered and cover.
    void linesChanged();
    // Shows the keys' aim mark centred on table point (x, y), or hides it.
    void setAimMark(bool shown, float x, float y);

    QSize sizeHint() const override;

signals:
    void mouseMoved(float x, float y);
    void doubleClicked();
    // An arrow key, auto-repeat included: the aim point moves by (dx, dy).
    void aimKey(int dx, int dy);
    // A fresh press of Space or Enter: a shot, as a double-click.
    void shootKey();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Where a ball was last shown, as the view's own record of its paint.
    struct Shown {
        float left = 0;
        float top = 0;
        bool visible = false;
    };

    void rebuildArt(qreal dpr);
    QRect linesArea() const;
    QRect aimMarkArea(qreal dpr) const;

    const Table& table_;
    std::array<Shown, kBalls> shown_{};
    QRect linesShown_;
    qreal artDpr_ = 0;
    QPixmap picture_;
    std::array<QPixmap, kBalls> ballArt_;
    QPixmap aimMarkArt_;
    bool aimMarkShown_ = false;
    // Space, Return and Enter pressed on the table and not yet released
    // (bits as shootKeyBit), and the last release: what tells a repeat.
    unsigned heldShootKeys_ = 0;
    struct {
        int key = 0;
        quint64 at = 0;
    } lastRelease_;
    float aimX_ = 0;
    float aimY_ = 0;
};

}  // namespace dulmar
