// Renders the scalable icon as the PNG files of an icon theme:
// OUT_DIR/NxN/apps/NAME.png for each size N given, antialiased on a
// transparent background, so that every size comes from one drawing.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// The drawing is parsed once and rendered afresh for each size; the first failure ends the run,
// leaving the sizes already written in place.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: dulmar-render-icons SVG OUT_DIR NAME SIZE...\n");
        return EXIT_FAILURE;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "dulmar-render-icons: cannot read %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // Text that is no number gives 0, which the range check below rejects.
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "dulmar-render-icons: bad size \"%s\"\n", argv[i]);
            return EXIT_FAILURE;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it must be cleared before painting.
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the image is converted and saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            svg.render(&painter);
        }
        // Both %2 take the one size: 48 gives OUT_DIR/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        // An existing directory counts as success; PNG stores alpha unpremultiplied, hence the
        // conversion.
        if (!QDir().mkpath(dir) || !image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "dulmar-render-icons: cannot write %s\n", qPrintable(file));
            return EXIT_FAILURE;
        }
    }
    return EXIT_SUCCESS;
}
