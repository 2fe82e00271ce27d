#include "shell/art.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dulmar::art {

namespace {

// The shared look's pixels as they are, handed to the image without a copy:
// the image owns them from here.
QImage wrap(look::Rgba picture) {
    if (picture.bytes.empty()) return {};
    auto* owned = new look::Rgba(std::move(picture));
    QImage image(
        owned->bytes.data(), owned->width, owned->height, owned->width * 4, QImage::Format_RGBA8888,
        [](void* p) { delete static_cast<look::Rgba*>(p); }, owned);
    if (image.isNull()) {
        delete owned;
        return image;
    }
    image.setDevicePixelRatio(owned->ratio);
    return image;
}

// A picture at the device's own resolution can need more memory than the
// system gives: then it is made at half the resolution, and half again down
// to 1, and drawn scaled up. Only when not even that fits is the picture
// null: nothing is drawn.
template <typename Make>
QImage atHighestResolution(qreal dpr, Make make) {
    for (qreal d = look::fittingRatio(dpr);; d = std::max<qreal>(1, d / 2)) {
        QImage image = wrap(make(d));
        if (!image.isNull() || d <= 1) return image;
    }
}

}  // namespace

QImage tablePicture(qreal dpr) { return atHighestResolution(dpr, look::tablePicture); }

QImage ballImage(int ball, qreal dpr) {
    return atHighestResolution(dpr, [ball](qreal d) { return look::ballPicture(ball, d); });
}

QImage aimMarkImage(qreal dpr) { return atHighestResolution(dpr, look::aimMarkPicture); }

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
