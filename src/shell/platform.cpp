// Which windowing system runs is asked of Qt here, before either half is
// called: on Wayland no X11 call is made, not even to find a connection.
#include <QGuiApplication>

#include "shell/platform.h"
#include "shell/platform_native.h"

namespace dulmar::platform {

namespace {

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// "wayland" and "wayland-egl" both talk to the compositor through the
// same shell surface.
bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

void chooseImageTransport() {
    // Read by the X11 plugin only: other platforms never look at it.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

void clearCaption(QWidget* window) {
    if (onX11())
        x11::clearCaption(window);
    else if (onWayland())
        wayland::clearCaption(window);
}

void quitWhenDestroyed(QWidget* window) {
    // A Wayland client's surfaces are its own: no other program can
    // destroy them, and a compositor asks the window to close instead.
    if (onX11()) x11::quitWhenDestroyed(window);
}

}  // namespace dulmar::platform
