#include "shell/sunken_border.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace dulmar {

namespace {

class SunkenBorderStyle : public QProxyStyle {
public:
    static constexpr int kWidth = 2;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelLineEdit) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Shades from the application, the fill from the box itself. Drawn
        // in logical pixels, so that the border keeps its width at any scale.
        const QRect r = option->rect;
        const QPalette shades = QGuiApplication::palette();
        auto band = [painter](int x, int y, int w, int h, QPalette::ColorRole role, const QPalette& pal) {
            painter->fillRect(QRect(x, y, w, h), pal.color(role));
        };
        painter->fillRect(r.adjusted(kWidth, kWidth, -kWidth, -kWidth),
                          option->palette.brush(QPalette::Base));
        const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // Outside: dark above and left, light below and right.
        band(x, y, w - 1, 1, QPalette::Dark, shades);
        band(x, y, 1, h - 1, QPalette::Dark, shades);
        band(x, y + h - 1, w, 1, QPalette::Light, shades);
        band(x + w - 1, y, 1, h, QPalette::Light, shades);
        // Inside: darker above and left, lighter below and right.
        band(x + 1, y + 1, w - 3, 1, QPalette::Shadow, shades);
        band(x + 1, y + 1, 1, h - 3, QPalette::Shadow, shades);
        band(x + 1, y + h - 2, w - 2, 1, QPalette::Midlight, shades);
        band(x + w - 2, y + 1, 1, h - 2, QPalette::Midlight, shades);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_DefaultFrameWidth) return kWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

void giveSunkenBorder(QLineEdit* box) {
    // Owned by the box: a widget does not own the style it is given.
    auto* style = new SunkenBorderStyle;
    style->setParent(box);
    box->setStyle(style);
}

}  // namespace dulmar
