#include "table_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "art.h"

namespace dulmar {

namespace {

// Covers the ball's 17 pixels wherever rounding at any device scale puts
// them, with no need to know the scale.
QRect ballArea(float left, float top) {
    const int x = static_cast<int>(std::floor(left)) + TableView::kBorder - 1;
    const int y = static_cast<int>(std::floor(top)) + TableView::kBorder - 1;
    return {x, y, art::kBallSize + 2, art::kBallSize + 2};
}

}  // namespace

TableView::TableView(const TableScene& scene, QWidget* parent) : QFrame(parent), scene_(scene) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // paintEvent covers every pixel: frame, picture, lines and balls.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TableView::sizeHint() const {
    return {art::kTableWidth + 2 * kBorder, art::kTableHeight + 2 * kBorder};
}

qreal TableView::snap(float v) const {
    const qreal dpr = devicePixelRatioF();
    return std::floor(static_cast<qreal>(v) * dpr + 0.5) / dpr;
}

void TableView::ballMoved(float oldLeft, float oldTop, float left, float top) {
    // Most ticks move a ball by less than a pixel here and there: when it
    // lands on the same device pixel nothing needs painting.
    if (snap(oldLeft) == snap(left) && snap(oldTop) == snap(top)) return;
    requestRepaint(ballArea(oldLeft, oldTop));
    requestRepaint(ballArea(left, top));
}

void TableView::ballShownOrHidden(float left, float top) { requestRepaint(ballArea(left, top)); }

void TableView::requestRepaint(const QRect& area) {
    if (held_ && pendingCount_ < pending_.size())
        pending_[pendingCount_++] = area;
    else
        update(area);
}

void TableView::releaseRepaints() {
    held_ = false;
    for (std::size_t i = 0; i < pendingCount_; ++i) update(pending_[i]);
    pendingCount_ = 0;
}

void TableView::lineChanged(const DrawnLine& line) {
    const int reach = kLinePenWidth + 1;
    const QRect r(QPoint(static_cast<int>(std::floor(std::min(line.x1, line.x2))),
                         static_cast<int>(std::floor(std::min(line.y1, line.y2)))),
                  QPoint(static_cast<int>(std::ceil(std::max(line.x1, line.x2))),
                         static_cast<int>(std::ceil(std::max(line.y1, line.y2)))));
    requestRepaint(r.adjusted(-reach, -reach, reach, reach).translated(kBorder, kBorder));
}

void TableView::rebuildArt(qreal dpr) {
    artDpr_ = dpr;
    picture_ = QPixmap::fromImage(art::tablePicture(dpr));
    for (int n = 1; n <= kBalls; ++n)
        ballArt_[static_cast<std::size_t>(n - 1)] = QPixmap::fromImage(art::ballImage(n, dpr));
}

void TableView::paintEvent(QPaintEvent* event) {
    const qreal dpr = devicePixelRatioF();
    if (dpr != artDpr_) rebuildArt(dpr);

    QPainter p(this);
    drawFrame(&p);
    const QRect table = contentsRect();
    p.setClipRect(table & event->rect());
    p.drawPixmap(table.topLeft(), picture_);

    if (!scene_.lines.empty()) {
        // The drawing surface: table pixel (x, y) has its centre at
        // (x + 0.5, y + 0.5) from the picture's corner.
        p.save();
        p.translate(table.left() + 0.5, table.top() + 0.5);
        for (const DrawnLine& l : scene_.lines) {
            p.setPen(QPen(QColor::fromRgb(l.colour), kLinePenWidth, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
        }
        p.restore();
    }

    // Ball 10 last, so it lies on top where balls overlap.
    for (int n = 1; n <= kBalls; ++n) {
        const BallShape& b = scene_.ball(n);
        if (!b.visible || !event->rect().intersects(ballArea(b.left, b.top))) continue;
        p.drawPixmap(QPointF(snap(b.left) + table.left(), snap(b.top) + table.top()),
                     ballArt_[static_cast<std::size_t>(n - 1)]);
    }
}

void TableView::mouseMoveEvent(QMouseEvent* event) {
    // Only the picture reports the pointer, as the border is not part of it.
    const QPointF pos = event->position();
    if (contentsRect().contains(pos.toPoint()))
        emit mouseMoved(static_cast<float>(pos.x() - kBorder), static_cast<float>(pos.y() - kBorder));
    QFrame::mouseMoveEvent(event);
}

void TableView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (contentsRect().contains(event->position().toPoint())) emit doubleClicked();
    QFrame::mouseDoubleClickEvent(event);
}

}  // namespace dulmar
