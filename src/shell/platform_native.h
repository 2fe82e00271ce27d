// The windowing systems' own halves of platform.h, each in a file of its
// own; platform.cpp calls one only once Qt has said it runs that system.
#pragma once

class QWidget;

namespace dulmar::platform {

namespace x11 {
void clearCaption(QWidget* window);
void quitWhenDestroyed(QWidget* window);
// A window manager runs (it names its check window in the root window's
// _NET_SUPPORTING_WM_CHECK, as EWMH window managers do) and so draws
// title bars.
bool windowManagerRuns();
}  // namespace x11

namespace wayland {
void clearCaption(QWidget* window);
void unsetMaximized(QWidget* window);
}  // namespace wayland

}  // namespace dulmar::platform
