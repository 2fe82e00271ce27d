// Helpers shared by the widget tests: pixels of a grabbed image, and a
// recorder of the areas a widget paints.
#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QPoint>
#include <QString>

#include <cmath>

namespace dulmar::testing {

inline QString rgbText(QRgb c) {
    return QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// The first device pixel of logical pixel p that differs from expected, or
// expected itself when every device pixel of p has it. Black is the hatch,
// whose lines are one device pixel fine at any scale: for it, one black
// device pixel in the block is enough.
inline QRgb blockColour(const QImage& image, QPoint p, QRgb expected) {
    const qreal d = image.devicePixelRatio();
    const int x0 = static_cast<int>(std::floor(p.x() * d));
    const int y0 = static_cast<int>(std::floor(p.y() * d));
    const int x1 = static_cast<int>(std::ceil((p.x() + 1) * d));
    const int y1 = static_cast<int>(std::ceil((p.y() + 1) * d));
    const QRgb want = expected | 0xFF000000u;
    const bool anyWillDo = want == qRgb(0, 0, 0);
    QRgb firstOther = want;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            if (c == want && anyWillDo) return want;
            if (c != want && firstOther == want) firstOther = c;
            if (c != want && !anyWillDo) return c;
        }
    return firstOther;
}

// Collects what a widget paints, installed as its event filter.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace dulmar::testing

using dulmar::testing::blockColour;
using dulmar::testing::rgbText;
using dulmar::testing::PaintRecorder;
