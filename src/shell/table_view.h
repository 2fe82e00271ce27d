// PicBk: the table picture inside a 2-pixel sunken border, the lines drawn
// on it, the ten balls and the keys' aim mark. It paints what the rules'
// table holds and reports pointer moves and double-clicks in table pixels,
// and the keys that aim and shoot.
#pragma once

#include <QFrame>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <vector>

#include "game/game.h"
#include "game/session.h"
#include "look/look.h"

namespace dulmar {

class TableView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBorder = look::kTableBorder;
    static constexpr int kLinePenWidth = look::kLinePenWidth;

    explicit TableView(const Table& table, QWidget* parent = nullptr);

    // Schedules repaints for the balls whose bits are set (bit n - 1 for
    // ball n): where each was last shown and where it is now. A ball that
    // lands on the same device pixel costs nothing.
    void ballsChanged(std::uint16_t balls);
    // Draws the lines added since the last call onto the view's copy of the
    // table and schedules a repaint of their area; after the drawing was
    // cleared, of the area the lines covered and cover.
    void linesChanged();
    // Shows the keys' aim mark centred on table point (x, y), or hides it.
    void setAimMark(bool shown, float x, float y);

    QSize sizeHint() const override;

signals:
    void mouseMoved(float x, float y);
    // The left button went down on the table at (x, y): the `number`th
    // press of a run of clicks as Qt counts them (2 for a double-click's
    // second). Whether it shoots, the session decides.
    void pressed(int number, float x, float y, qint64 stamp);
    // A key of the table's (an arrow, Space, Return or Enter) went down or
    // up; `stamp` is the event's own time. What it does, and whether a
    // press is a repeat, the session decides.
    void keyPressed(dulmar::Key key, bool shift, bool autoRepeat, qint64 stamp);
    void keyReleased(dulmar::Key key, qint64 stamp);
    // The keys held now are released elsewhere.
    void keysLost();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void emitPress(int number, const QMouseEvent* event);
    // Where a ball was last shown, as the view's own record of its paint.
    struct Shown {
        float left = 0;
        float top = 0;
        bool visible = false;
    };

    void rebuildArt(qreal dpr);
    // The widget area lines [from, end) of the table cover.
    QRect linesArea(std::size_t from) const;
    // Brings the drawn table up to the table's lines: only the new ones
    // when the lines drawn are still the first of them, all afresh when not.
    // Returns the index of the first line it drew.
    std::size_t drawLines();
    QRect aimMarkArea(qreal dpr) const;

    const Table& table_;
    std::array<Shown, kBalls> shown_{};
    QRect linesShown_;
    qreal artDpr_ = 0;
    QPixmap picture_;
    // The picture with the lines drawn on it, so that a paint costs the
    // pixels it covers, however many lines the table holds; and the lines
    // it holds, oldest first.
    QPixmap drawn_;
    std::vector<Line> drawnLines_;
    std::array<QPixmap, kBalls> ballArt_;
    QPixmap aimMarkArt_;
    bool aimMarkShown_ = false;
    float aimX_ = 0;
    float aimY_ = 0;
};

}  // namespace dulmar
