#include "shell/table_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/session.h"
#include "look/look.h"
#include "shell/art.h"

namespace dulmar {

namespace {

// The nearest device pixel at ratio dpr, in logical pixels. The ratio is
// passed in: asking the widget for it goes through its screen every time.
qreal snap(float v, qreal dpr) { return look::heldPixel(look::nearestDevicePixel(v, dpr) / dpr); }

// The widget pixels a ball covers where it is drawn: at its nearest device
// pixel, so exactly its 17 x 17 at scale 1, and the pixels it touches at
// any other.
QRect ballArea(float left, float top, qreal dpr) {
    return QRectF(snap(left, dpr) + TableView::kBorder, snap(top, dpr) + TableView::kBorder, art::kBallSize,
                  art::kBallSize)
        .toAlignedRect();
}

// The table's keys; Return and the keypad's Enter are one key to the game.
std::optional<Key> tableKey(int key) {
    switch (key) {
        case Qt::Key_Left: return Key::Left;
        case Qt::Key_Right: return Key::Right;
        case Qt::Key_Up: return Key::Up;
        case Qt::Key_Down: return Key::Down;
        case Qt::Key_Space: return Key::Space;
        case Qt::Key_Return:
        case Qt::Key_Enter: return Key::Enter;
        default: return std::nullopt;
    }
}

QColor lineColour(const Line& l) { return QColor::fromRgb(static_cast<QRgb>(l.rgb) | 0xFF000000u); }

}  // namespace

TableView::TableView(const Table& table, QWidget* parent) : QFrame(parent), table_(table) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
    static_assert(look::kTableBorderShades.innerDark == look::kTableBorderShades.outerDark &&
                  look::kTableBorderShades.innerLight == look::kTableBorderShades.outerLight);
    // A sunken panel draws both its lines in the palette's dark and light:
    // the look's shades, which the page draws too.
    QPalette pal = palette();
    pal.setColor(QPalette::Dark, QColor::fromRgb(0xFF000000u | look::kTableBorderShades.outerDark));
    pal.setColor(QPalette::Light, QColor::fromRgb(0xFF000000u | look::kTableBorderShades.outerLight));
    setPalette(pal);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // paintEvent covers every pixel: frame, picture, lines and balls.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int n = 1; n <= kBalls; ++n) {
        const Ball& b = table_.balls[static_cast<std::size_t>(n - 1)];
        shown_[static_cast<std::size_t>(n - 1)] = {b.left, b.top, b.visible};
    }
    linesShown_ = linesArea(0);
}

QSize TableView::sizeHint() const {
    return {art::kTableWidth + 2 * kBorder, art::kTableHeight + 2 * kBorder};
}

void TableView::ballsChanged(std::uint16_t balls) {
    // One update() for all the places: each call marks the widget dirty
    // anew, and a frame moves up to ten balls.
    QRegion dirty;
    const qreal dpr = devicePixelRatioF();
    for (int n = 1; n <= kBalls; ++n) {
        if ((balls >> (n - 1) & 1u) == 0) continue;
        const Ball& b = table_.balls[static_cast<std::size_t>(n - 1)];
        Shown& s = shown_[static_cast<std::size_t>(n - 1)];
        // Most ticks move a ball by less than a pixel here and there.
        const bool samePixel = snap(s.left, dpr) == snap(b.left, dpr) && snap(s.top, dpr) == snap(b.top, dpr);
        if (s.visible == b.visible && (!b.visible || samePixel)) continue;
        const QRect was = ballArea(s.left, s.top, dpr);
        const QRect is = ballArea(b.left, b.top, dpr);
        // A ball moves a few pixels a tick: one rectangle over both places
        // paints a little more but sends the X server one image, not three.
        if (s.visible && b.visible && was.intersects(is)) {
            dirty += was | is;
        } else {
            if (s.visible) dirty += was;
            if (b.visible) dirty += is;
        }
        s = {b.left, b.top, b.visible};
    }
    if (!dirty.isEmpty()) update(dirty);
}

QRect TableView::linesArea(std::size_t from) const {
    QRect area;
    const int reach = kLinePenWidth + 1;
    for (auto l = table_.lines.begin() + static_cast<std::ptrdiff_t>(from); l != table_.lines.end(); ++l) {
        // What shows of it: a replay's line may end far off the table.
        const std::optional<look::Segment> s = look::segmentOnTable(l->x1, l->y1, l->x2, l->y2);
        if (!s) continue;
        const auto pixel = [](double v) { return static_cast<int>(v); };
        const QRect r(
            QPoint(pixel(std::floor(std::min(s->x1, s->x2))), pixel(std::floor(std::min(s->y1, s->y2)))),
            QPoint(pixel(std::ceil(std::max(s->x1, s->x2))), pixel(std::ceil(std::max(s->y1, s->y2)))));
        area |= r.adjusted(-reach, -reach, reach, reach).translated(kBorder, kBorder);
    }
    return area;
}

std::size_t TableView::drawLines() {
    const std::vector<Line>& lines = table_.lines;
    // The rules only ever add lines, or clear them all; a change is told
    // by comparing, which costs far less than drawing.
    const bool added = lines.size() >= drawnLines_.size() &&
                       std::equal(drawnLines_.begin(), drawnLines_.end(), lines.begin());
    const std::size_t from = added ? drawnLines_.size() : 0;
    if (!added) {
        drawn_ = picture_;
        drawnLines_.clear();
    }
    drawnLines_.insert(drawnLines_.end(), lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    if (from == lines.size() || drawn_.isNull()) return from;
    QPainter p(&drawn_);
    // Table pixel (x, y) has its centre at (x + 0.5, y + 0.5) from the
    // picture's corner.
    p.translate(0.5, 0.5);
    for (auto l = lines.begin() + static_cast<std::ptrdiff_t>(from); l != lines.end(); ++l) {
        const std::optional<look::Segment> s = look::segmentOnTable(l->x1, l->y1, l->x2, l->y2);
        if (!s) continue;
        p.setPen(QPen(lineColour(*l), kLinePenWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s->x1, s->y1), QPointF(s->x2, s->y2));
    }
    return from;
}

void TableView::linesChanged() {
    const std::size_t from = drawLines();
    if (from == 0) {
        update(linesShown_);
        linesShown_ = QRect();
    }
    const QRect added = linesArea(from);
    linesShown_ |= added;
    update(added);
}

// The mark's square, placed like a ball: its centre on the aim point, at
// the nearest device pixel.
QRect TableView::aimMarkArea(qreal dpr) const {
    const auto corner = [](float v) { return v - static_cast<float>(look::kAimMarkCentre); };
    return QRectF(snap(corner(aimX_), dpr) + kBorder, snap(corner(aimY_), dpr) + kBorder, look::kAimMarkSize,
                  look::kAimMarkSize)
        .toAlignedRect();
}

void TableView::setAimMark(bool shown, float x, float y) {
    if (shown == aimMarkShown_ && (!shown || (x == aimX_ && y == aimY_))) return;
    const qreal dpr = devicePixelRatioF();
    if (aimMarkShown_) update(aimMarkArea(dpr));
    aimMarkShown_ = shown;
    aimX_ = x;
    aimY_ = y;
    if (aimMarkShown_) update(aimMarkArea(dpr));
}

void TableView::rebuildArt(qreal dpr) {
    artDpr_ = dpr;
    picture_ = QPixmap::fromImage(art::tablePicture(dpr));
    for (int n = 1; n <= kBalls; ++n)
        ballArt_[static_cast<std::size_t>(n - 1)] = QPixmap::fromImage(art::ballImage(n, dpr));
    aimMarkArt_ = QPixmap::fromImage(art::aimMarkImage(dpr));
    // The lines again, on the picture at the new resolution.
    drawnLines_.clear();
    drawn_ = picture_;
    drawLines();
}

void TableView::paintEvent(QPaintEvent* event) {
    const qreal dpr = devicePixelRatioF();
    if (dpr != artDpr_) rebuildArt(dpr);

    QPainter p(this);
    const QRect table = contentsRect();
    // The border is drawn only when the repaint reaches it: the balls'
    // frames never do.
    if (!table.contains(event->rect())) drawFrame(&p);
    p.setClipRect(table & event->rect());
    // Lines the view was not told of yet (a set-up by hand) are drawn now.
    if (table_.lines.size() != drawnLines_.size()) drawLines();
    p.drawPixmap(table.topLeft(), drawn_);

    // Ball 10 last, so it lies on top where balls overlap.
    for (int n = 1; n <= kBalls; ++n) {
        const Ball& b = table_.balls[static_cast<std::size_t>(n - 1)];
        if (!b.visible || !event->region().intersects(ballArea(b.left, b.top, dpr))) continue;
        p.drawPixmap(QPointF(snap(b.left, dpr) + table.left(), snap(b.top, dpr) + table.top()),
                     ballArt_[static_cast<std::size_t>(n - 1)]);
    }

    // Over the balls: the mark must show on every one of them.
    if (aimMarkShown_ && event->region().intersects(aimMarkArea(dpr))) {
        const qreal corner = look::kAimMarkCentre;
        p.drawPixmap(QPointF(snap(aimX_ - static_cast<float>(corner), dpr) + table.left(),
                             snap(aimY_ - static_cast<float>(corner), dpr) + table.top()),
                     aimMarkArt_);
    }
}

void TableView::mouseMoveEvent(QMouseEvent* event) {
    // Only the picture reports the pointer, as the border is not part of it.
    const QPointF pos = event->position();
    if (contentsRect().contains(pos.toPoint()))
        emit mouseMoved(static_cast<float>(pos.x() - kBorder), static_cast<float>(pos.y() - kBorder));
    QFrame::mouseMoveEvent(event);
}

void TableView::mousePressEvent(QMouseEvent* event) {
    emitPress(1, event);
    QFrame::mousePressEvent(event);
}

void TableView::mouseDoubleClickEvent(QMouseEvent* event) {
    emitPress(2, event);
    QFrame::mouseDoubleClickEvent(event);
}

void TableView::emitPress(int number, const QMouseEvent* event) {
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton && contentsRect().contains(pos.toPoint()))
        emit pressed(number, static_cast<float>(pos.x() - kBorder), static_cast<float>(pos.y() - kBorder),
                     static_cast<qint64>(event->timestamp()));
}

void TableView::keyPressEvent(QKeyEvent* event) {
    // Shortcuts with Ctrl or Alt belong to the menus.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const std::optional<Key> key = tableKey(event->key());
    if (mods != Qt::NoModifier || !key) {
        QFrame::keyPressEvent(event);
        return;
    }
    emit keyPressed(*key, (event->modifiers() & Qt::ShiftModifier) != 0, event->isAutoRepeat(),
                    static_cast<qint64>(event->timestamp()));
    event->accept();
}

void TableView::keyReleaseEvent(QKeyEvent* event) {
    if (const std::optional<Key> key = tableKey(event->key()); key && !event->isAutoRepeat())
        emit keyReleased(*key, static_cast<qint64>(event->timestamp()));
    QFrame::keyReleaseEvent(event);
}

void TableView::focusOutEvent(QFocusEvent* event) {
    emit keysLost();
    QFrame::focusOutEvent(event);
}

}  // namespace dulmar
