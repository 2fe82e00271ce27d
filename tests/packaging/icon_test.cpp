// The theme icons as the build rendered them: each size on a transparent
// background, with the outline and the edges inside antialiased, that is,
// pixels blended between the colours they separate rather than steps.
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Whether p lies well between a and b: on every channel where they differ
// much, clear of both ends, as a pixel that a smooth edge between a and b
// partly covers (a one-pixel outline in a third colour is no blend).
bool blendedBetween(QRgb p, QRgb a, QRgb b) {
    const int channels[3][3] = {
        {qRed(p), qRed(a), qRed(b)}, {qGreen(p), qGreen(a), qGreen(b)}, {qBlue(p), qBlue(a), qBlue(b)}};
    for (const auto& c : channels) {
        const int lo = std::min(c[1], c[2]);
        const int hi = std::max(c[1], c[2]);
        const int margin = hi - lo >= 48 ? (hi - lo) / 10 : -8;
        if (c[0] < lo + margin || c[0] > hi - margin) return false;
    }
    const int whole = distance(a, b);
    return distance(p, a) * 5 > whole && distance(p, b) * 5 > whole;
}

struct Counts {
    int opaque = 0;
    int translucent = 0;  // 0 < alpha < 255: the outline, smoothed
    int blended = 0;      // opaque, between two clearly different neighbours
};

Counts count(const QImage& image) {
    Counts counts;
    const int n = image.width();
    auto at = [&](int x, int y) { return image.pixel(x, y); };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const QRgb p = at(x, y);
            if (qAlpha(p) == 0) continue;
            if (qAlpha(p) < 255) {
                ++counts.translucent;
                continue;
            }
            ++counts.opaque;
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1) continue;
            const QRgb pairs[2][2] = {{at(x - 1, y), at(x + 1, y)}, {at(x, y - 1), at(x, y + 1)}};
            for (const auto& pair : pairs) {
                if (qAlpha(pair[0]) == 255 && qAlpha(pair[1]) == 255 && distance(pair[0], pair[1]) >= 120 &&
                    blendedBetween(p, pair[0], pair[1])) {
                    ++counts.blended;
                    break;
                }
            }
        }
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_test ICON_DIR NAME SIZE...\n");
        return EXIT_FAILURE;
    }
    int failures = 0;
    auto fail = [&](int size, const char* what, int got) {
        std::fprintf(stderr, "FAIL: %dx%d icon: %s (%d)\n", size, size, what, got);
        ++failures;
    };
    for (int i = 3; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        const QString file = QStringLiteral("%1/%2x%2/apps/%3.png").arg(argv[1]).arg(n).arg(argv[2]);
        const QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            fail(n, "cannot be read", 0);
            continue;
        }
        if (image.width() != n || image.height() != n) {
            fail(n, "has another size", image.width());
            continue;
        }
        for (const auto& [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}}) {
            if (qAlpha(image.pixel(x, y)) != 0) fail(n, "corner pixel not transparent", x * 1000 + y);
        }
        const Counts c = count(image);
        std::printf("%dx%d: %d opaque, %d translucent, %d blended pixels\n", n, n, c.opaque, c.translucent,
                    c.blended);
        // The drawing fills the icon's height and more than half its width.
        if (c.opaque + c.translucent < n * n / 2) fail(n, "too little drawn", c.opaque + c.translucent);
        // An antialiased outline has a partly covered pixel along most of
        // its length; a stepped one has none.
        if (c.translucent < n) fail(n, "outline not antialiased: translucent pixels", c.translucent);
        // Pockets, balls and the cue inside the table: their edges blend.
        if (c.blended < n / 4 + 4) fail(n, "inner edges not antialiased: blended pixels", c.blended);
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
