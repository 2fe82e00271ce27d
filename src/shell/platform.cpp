// Which windowing system runs is asked of Qt here, before either half is
// called: on Wayland no X11 call is made, not even to find a connection.
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "shell/platform.h"
#include "shell/platform_native.h"

namespace dulmar::platform {

namespace {

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// "wayland" and "wayland-egl" both talk to the compositor through the
// same shell surface.
bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Watches one window for the maximized state, on the widget and on its
// native window, and takes it back. Owned by the widget.
class MaximizeRefuser : public QObject {
public:
    explicit MaximizeRefuser(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        if (window->windowHandle()) watch();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        // The native window exists from the first show on.
        if (event->type() == QEvent::Show && !watching_) watch();
        // The widget's own record, which a request through the widget set.
        if (event->type() == QEvent::WindowStateChange && window_->isMaximized())
            window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
        return false;
    }

private:
    void watch() {
        watching_ = true;
        QWindow* handle = window_->windowHandle();
        // Told at once, within the request, right after Qt passed it on to
        // the windowing system.
        connect(handle, &QWindow::windowStateChanged, this, [this, handle] {
            const Qt::WindowStates states = handle->windowStates();
            if (!(states & Qt::WindowMaximized)) return;
            if (onWayland()) wayland::unsetMaximized(window_);
            handle->setWindowStates(states & ~Qt::WindowMaximized);
        });
    }

    QWidget* window_;
    bool watching_ = false;
};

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

void refuseMaximize(QWidget* window) { new MaximizeRefuser(window); }

int widthForTitle(const QString& title) {
    // Qt draws the title bar itself on Wayland (Qt 6.4) unless decorations
    // are turned off or the compositor offers to draw its own; under a
    // compositor's own bar the box is only wider than it needs. On X11 a
    // window manager draws it, in a layout of its own (openbox: the icon,
    // the title centred between it and three buttons): the same room is
    // left, which showed "D... ar" of "Dulmar" there. Without a window
    // manager there is no title bar at all.
    const bool drawnByQt = onWayland() && !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION");
    if (!drawnByQt && !(onX11() && x11::windowManagerRuns())) return 0;
    // Qt's layout: a 3-pixel border and a 5-pixel gap each side; at the
    // right three 18-pixel buttons 5 apart and 8 from the border; the
    // title in 14-pixel letters, centred over the whole width. Centred, the
    // title clears the buttons when the width leaves their room on both
    // sides; a few pixels more for the letters' own bearings.
    constexpr int kBorder = 3, kGap = 5, kButtons = 3 * 18 + 2 * 5 + 8;
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    return QFontMetrics(font).horizontalAdvance(title) + 2 * (kBorder + kButtons + kGap) + 4;
}

void quitWhenDestroyed(QWidget* window) {
    // A Wayland client's surfaces are its own: no other program can
    // destroy them, and a compositor asks the window to close instead.
    if (onX11()) x11::quitWhenDestroyed(window);
}

}  // namespace dulmar::platform
