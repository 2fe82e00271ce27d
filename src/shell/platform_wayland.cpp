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

void clearCaption(QWidget* window) {
    // Qt makes the window's shell surface, and gives it the application's
    // name for the empty caption, only after the show event; the title is
    // not part of the surface's committed state, so setting it once the
    // event loop runs again holds from then on.
    QMetaObject::invokeMethod(
        window,
        [window] {
            QWindow* handle = window->windowHandle();
            if (!handle || !handle->handle()) return;
            void* resource = QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
                QByteArrayLiteral("xdg_toplevel"), handle);
            // Another shell than xdg-shell (a kiosk's, ivi's) has no title.
            if (!resource) return;
            xdg_toplevel_set_title(static_cast<xdg_toplevel*>(resource), "");
        },
        Qt::QueuedConnection);
}

}  // namespace dulmar::platform::wayland
