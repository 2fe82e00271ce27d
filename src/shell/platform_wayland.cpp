// The only file of the shell that talks to a Wayland compositor itself;
// reached through platform.cpp only when Qt runs on Wayland.
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
// Qt 6.4 offers a window's Wayland objects through its platform
// interface only.
#include <qpa/qplatformnativeinterface.h>

#include "shell/platform_native.h"
#include "xdg-shell-client-protocol.h"

namespace dulmar::platform::wayland {

namespace {

// The window's xdg-shell toplevel, or null before Qt made it or under
// another shell (a kiosk's, ivi's).
xdg_toplevel* toplevelOf(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!handle || !handle->handle()) return nullptr;
    return static_cast<xdg_toplevel*>(QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
        QByteArrayLiteral("xdg_toplevel"), handle));
}

}  // namespace

void unsetMaximized(QWidget* window) {
    // Sent right behind Qt's set_maximized, before the compositor answers:
    // its answer is then the window as it is.
    if (xdg_toplevel* toplevel = toplevelOf(window)) xdg_toplevel_unset_maximized(toplevel);
}

void clearCaption(QWidget* window) {
    // Qt makes the window's shell surface, and gives it the application's
    // name for the empty caption, only after the show event; the title is
    // not part of the surface's committed state, so setting it once the
    // event loop runs again holds from then on.
    QMetaObject::invokeMethod(
        window,
        [window] {
            // Another shell than xdg-shell (a kiosk's, ivi's) has no title.
            if (xdg_toplevel* toplevel = toplevelOf(window)) xdg_toplevel_set_title(toplevel, "");
        },
        Qt::QueuedConnection);
}

}  // namespace dulmar::platform::wayland
