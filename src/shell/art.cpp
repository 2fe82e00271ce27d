#include "shell/art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>

namespace dulmar::art {

namespace {

QRgb opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

using look::Hatch;

int deviceSide(int logical, qreal dpr) { return look::deviceSide(logical, dpr); }

// A picture at the device's own resolution can need more memory than the
// system gives (QT_SCALE_FACTOR=250 asks 36 GB for the table): then it is
// made at half the resolution, and half again down to 1, and drawn scaled
// up. Only when not even that fits is the picture null: nothing is drawn.
template <typename Make>
QImage atHighestResolution(qreal dpr, Make make) {
    for (;;) {
        QImage image = make(dpr);
        if (!image.isNull() || dpr <= 1) return image;
        dpr = std::max<qreal>(1, dpr / 2);
    }
}

QImage tablePictureAt(qreal dpr) {
    const int w = deviceSide(kTableWidth, dpr);
    const int h = deviceSide(kTableHeight, dpr);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int j = 0; j < h; ++j) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
        const double y = (j + 0.5) / dpr - 0.5;
        for (int i = 0; i < w; ++i) line[i] = tableColourAt((i + 0.5) / dpr - 0.5, y);
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

QImage ballImageAt(int ball, qreal dpr);

}  // namespace

QRgb tableColourAt(double x, double y) { return opaque(look::tableColourAt(x, y)); }

QImage tablePicture(qreal dpr) { return atHighestResolution(dpr, tablePictureAt); }

QImage ballImage(int ball, qreal dpr) {
    return atHighestResolution(dpr, [ball](qreal d) { return ballImageAt(ball, d); });
}

namespace {

QImage ballImageAt(int ball, qreal dpr) {
    const look::BallLook& look = look::ballLook(ball);
    const int side = deviceSide(kBallSize, dpr);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);

    QPainter p(&image);
    // Centre (8.5, 8.5), radius 8: with a one-pixel pen the outline fills
    // the 17 x 17 square exactly.
    const QRectF body(0.5, 0.5, 16, 16);
    const QPointF c = body.center();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(opaque(look.fill)));
    p.drawEllipse(body);

    if (look.hatch != Hatch::None) {
        QPainterPath clip;
        clip.addEllipse(body);
        p.setClipPath(clip);
        // Each hatch line is an aliased band that takes exactly the pixels
        // whose centres it covers: one pixel wide at scale 1, and as wide
        // in device pixels as the scale at higher ones.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::black);
        constexpr double kReach = 12;
        // A hatch line is one device pixel wide at any scale, on the row or
        // column of device pixels that holds its place at scale 1.
        auto snap = [dpr](double v) { return (std::floor(v * dpr) + 0.5) / dpr; };
        const double sx = snap(c.x());
        for (double k : look::kHatchOffsets) {
            QPointF a, b, half;
            switch (look.hatch) {
                case Hatch::Horizontal:
                    a = {0, snap(c.y() + k)}, b = {kBallSize, snap(c.y() + k)}, half = {0, 0.5};
                    break;
                case Hatch::Vertical:
                    a = {snap(c.x() + k), 0}, b = {snap(c.x() + k), kBallSize}, half = {0.5, 0};
                    break;
                case Hatch::Rising:  // x + y constant: lower left to upper right
                    a = {sx - kReach, snap(c.y() + k) + kReach}, b = {sx + kReach, snap(c.y() + k) - kReach};
                    half = {0.375, 0.375};
                    break;
                case Hatch::Falling:  // x - y constant: upper left to lower right
                    a = {sx - kReach, snap(c.y() - k) - kReach}, b = {sx + kReach, snap(c.y() - k) + kReach};
                    half = {0.375, -0.375};
                    break;
                case Hatch::None: break;
            }
            half /= dpr;
            const QPointF band[] = {a - half, b - half, b + half, a + half};
            p.drawPolygon(band, 4);
        }
        p.setClipping(false);
        p.setRenderHint(QPainter::Antialiasing);
    }

    p.setPen(QPen(QColor::fromRgb(opaque(look.outline)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(body);
    return image;
}

}  // namespace

const QList<QRgb>& vgaPalette() {
    static const QList<QRgb> palette{
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return palette;
}

QImage iconImage(int size) {
    constexpr uchar Black = 0, Maroon = 1, Green = 2, Blue = 12, White = 15;
    QImage image(size, size, QImage::Format_Indexed8);
    image.setColorTable(vgaPalette());

    // Drawn on a 32-unit grid; outlines are one device pixel at either size.
    const double unit = 32.0 / size;
    auto disc = [&](double u, double v, double cx, double cy, double r, uchar fill, uchar* out) {
        const double d = std::hypot(u - cx, v - cy);
        if (d > r) return;
        *out = d > r - unit ? Black : fill;
    };
    // The cue stick lies on the diagonal behind the white ball.
    auto onCue = [](double u, double v) {
        const double along = (u + v) / 2;
        return along > 21.5 && along < 31.5 && std::abs(u - v) < 2.2;
    };
    for (int y = 0; y < size; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) * unit;
            const double v = (y + 0.5) * unit;
            uchar px = (u < 7 || v < 7) ? Maroon : Green;
            if (std::hypot(u - 7, v - 7) < 4.5) px = Black;  // corner pocket
            disc(u, v, 15, 15, 5.5, White, &px);
            disc(u, v, 9.5, 24, 5, Blue, &px);
            if (onCue(u, v)) px = Black;
            line[x] = px;
        }
    }
    return image;
}

QIcon windowIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(iconImage(32)));
    icon.addPixmap(QPixmap::fromImage(iconImage(16)));
    return icon;
}

}  // namespace dulmar::art
