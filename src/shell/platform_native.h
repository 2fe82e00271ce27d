// The windowing systems' own halves of platform.h, each in a file of its
// own; platform.cpp calls one only once Qt has said it runs that system.
#pragma once

class QWidget;

namespace dulmar::platform {

namespace x11 {
void clearCaption(QWidget* window);
void quitWhenDestroyed(QWidget* window);
}  // namespace x11

namespace wayland {
void clearCaption(QWidget* window);
void unsetMaximized(QWidget* window);
}  // namespace wayland

}  // namespace dulmar::platform
