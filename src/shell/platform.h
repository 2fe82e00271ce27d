// What the shell asks of the windowing system beyond Qt. Each call does
// its part on X11 and nothing elsewhere (Wayland, offscreen): which
// platform runs is asked of Qt, once the application exists.
#pragma once

class QWidget;

namespace dulmar::platform {

// Leaves the top-level window's title empty on the window itself: Qt
// would show the application's name where the caption is empty. Call
// it each time the window is shown, before it is mapped.
void clearCaption(QWidget* window);

// Quits the application when another program destroys the window's
// native window (xdotool windowclose, xkill -id): Qt is not told and
// would run on with no window.
void quitWhenDestroyed(QWidget* window);

}  // namespace dulmar::platform
