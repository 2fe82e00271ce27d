// dulmar: pocket billiards on an upright table with ten balls.
#include <QApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/main_window.h"

namespace {

// Which platform Qt will pick: the -platform argument, else
// QT_QPA_PLATFORM, else the X11 one.
std::string platformName(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
    const char* env = std::getenv("QT_QPA_PLATFORM");
    return env && *env ? env : "xcb";
}

// Qt's X11 plugin aborts the process when it cannot reach the server, so
// the display is tried first and a missing one reported in one line.
bool displayReachable() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "dulmar: cannot open a display: DISPLAY is not set\n");
        return false;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (error != 0) {
        std::fprintf(stderr, "dulmar: cannot open a display: no X server answers at \"%s\"\n", display);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (platformName(argc, argv).rfind("xcb", 0) == 0 && !displayReachable()) return EXIT_FAILURE;

    QApplication app(argc, argv);
    // Only the name: a display name would be appended to every window's
    // caption, and the message boxes carry "Dulmar" as their own title.
    QApplication::setApplicationName(QStringLiteral("Dulmar"));
    // The desktop entry's name, so that a desktop ties the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.dulmar.Dulmar"));

    dulmar::MainWindow window;
    window.show();
    return QApplication::exec();
}
