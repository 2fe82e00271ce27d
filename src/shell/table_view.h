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

    // While held, the repaints the three calls above schedule are only
    // noted; releasing asks for all of them at once. Ball timers fire in
    // separate passes of the event loop, and each pass that asks for a
    // repaint costs a paint of its own: held over a frame, the balls that
    // moved in it are painted together.
    void holdRepaints() { held_ = true; }
    void releaseRepaints();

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
    void requestRepaint(const QRect& area);

    const TableScene& scene_;
    qreal artDpr_ = 0;
    QPixmap picture_;
    std::array<QPixmap, kBalls> ballArt_;

    bool held_ = false;
    // Room for a frame of ten balls, each leaving one place for another,
    // and a line or two; more than that is asked for at once.
    std::array<QRect, 2 * kBalls + 4> pending_{};
    std::size_t pendingCount_ = 0;
};

}  // namespace dulmar
