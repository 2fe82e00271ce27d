#include "shell/sunken_border.h"

#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <cstdint>

#include "look/look.h"

namespace dulmar {

namespace {

class SunkenBorderStyle : public QProxyStyle {
public:
    static constexpr int kWidth = look::kCounterBorderWidth;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelLineEdit) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Shades from the look, the fill from the box itself. Drawn in
        // logical pixels, so that the border keeps its width at any scale;
        // later bands lie over earlier ones where they meet.
        const look::SunkenBorder& shades = look::kCounterBorder;
        const QRect r = option->rect;
        auto band = [painter](int x, int y, int w, int h, std::uint32_t rgb) {
            painter->fillRect(QRect(x, y, w, h), QColor::fromRgb(0xFF000000u | rgb));
        };
        painter->fillRect(r.adjusted(kWidth, kWidth, -kWidth, -kWidth),
                          option->palette.brush(QPalette::Base));
        const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // Outside: dark above and left, light below and right.
        band(x, y, w - 1, 1, shades.outerDark);
        band(x, y, 1, h - 1, shades.outerDark);
        band(x, y + h - 1, w, 1, shades.outerLight);
        band(x + w - 1, y, 1, h, shades.outerLight);
        // Inside: darker above and left, lighter below and right.
        band(x + 1, y + 1, w - 3, 1, shades.innerDark);
        band(x + 1, y + 1, 1, h - 3, shades.innerDark);
        band(x + 1, y + h - 2, w - 2, 1, shades.innerLight);
        band(x + w - 2, y + 1, 1, h - 2, shades.innerLight);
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
