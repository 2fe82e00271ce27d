// The only file of the shell that talks to X11 itself; reached through
// platform.cpp only when Qt runs on X11.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/platform_native.h"

namespace dulmar::platform::x11 {

namespace {

// Qt's X connection; null only if its X11 plugin stopped offering one.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Sets an X window property of 8-bit text to the empty string.
void clearTextProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8, 0, nullptr);
}

// Waits for the server's answer, so each call costs a round trip. With only_if_exists 0 the server
// creates a name it does not know yet; XCB_ATOM_NONE therefore means that no reply came, not that
// the name is unused.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // The caller owns an xcb reply and releases it with free, which accepts the null of a failed
    // request.
    std::free(reply);
    return atom;
}

class DestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(xcb_window_t window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client through SendEvent; masking it off
        // matches both kinds, so 0x91 and 0x11 both count as 17, DestroyNotify.
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window != window_) return false;
        QCoreApplication::quit();
        // False even on a match, so that Qt still handles the event itself.
        return false;
    }

private:
    xcb_window_t window_;
};

}  // namespace

void clearCaption(QWidget* window) {
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    // winId makes the native window if there is none yet, so the properties can be set before
    // mapping.
    const auto id = static_cast<xcb_window_t>(window->winId());
    clearTextProperty(c, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    const xcb_atom_t netName = internAtom(c, "_NET_WM_NAME");
    if (utf8 != XCB_ATOM_NONE && netName != XCB_ATOM_NONE) clearTextProperty(c, id, netName, utf8);
    // xcb only queues requests; without the flush the last change could stay in the buffer.
    xcb_flush(c);
}

void quitWhenDestroyed(QWidget* window) {
    if (!x11Connection()) return;
    // Qt's own windows select structure events: the destruction is told.
    auto* watch = new DestroyWatch(static_cast<xcb_window_t>(window->winId()));
    QCoreApplication::instance()->installNativeEventFilter(watch);
    // The filter lives as long as the widget; it is removed before it is deleted, so the
    // application never calls a dangling one.
    QObject::connect(window, &QObject::destroyed, [watch] {
        QCoreApplication::instance()->removeNativeEventFilter(watch);
        delete watch;
    });
}

bool windowManagerRuns() {
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    // The length asked for is one 32-bit unit, so a window id gives 4 bytes. An absent property
    // replies with type none and 0 bytes, which counts as no manager.
    const bool runs = reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return runs;
}

}  // namespace dulmar::platform::x11
