// Writes the window icon as the PNG files of an icon theme:
// OUT_DIR/NxN/apps/NAME.png for each size N given. Every size comes from
// the same drawing as the one the window shows, so the menu entry and the
// window look alike.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "shell/art.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: dulmar-make-icons OUT_DIR NAME SIZE...\n");
        return EXIT_FAILURE;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "dulmar-make-icons: bad size \"%s\"\n", argv[i]);
            return EXIT_FAILURE;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!QDir().mkpath(dir) || !dulmar::art::iconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "dulmar-make-icons: cannot write %s\n", qPrintable(file));
            return EXIT_FAILURE;
        }
    }
    return EXIT_SUCCESS;
}
