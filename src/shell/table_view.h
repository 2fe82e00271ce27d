// PicBk: the table picture inside a 2-pixel sunken border, the drawing
// surface and the ten balls. It paints what the scene holds and reports
// pointer moves and double-clicks in table pixels.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>

#include <array>

#include "table_scene.h"

namespace dulmar {

class TableView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBorder = 2;
    static constexpr int kLinePenWidth = 2;

    explicit TableView(const TableScene& scene, QWidget* parent = nullptr);

    // Schedules repaints for a ball that moved from (oldLeft, oldTop) to
    // its present place, or appeared or vanished there.
    void ballMoved(float oldLeft, float oldTop, float left, float top);
    void ballShownOrHidden(float left, float top);
    // Schedules a repaint of the area a drawn line covers.
    void lineChanged(const DrawnLine& line);

    QSize sizeHint() const override;

signals:
    void mouseMoved(float x, float y);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void rebuildArt(qreal dpr);
    qreal snap(float v) const;

    const TableScene& scene_;
    qreal artDpr_ = 0;
    QPixmap picture_;
    std::array<QPixmap, kBalls> ballArt_;
};

}  // namespace dulmar
