// What the shell asks of the windowing system beyond Qt. Each call does
// its part on X11 or on Wayland, whichever Qt runs on (asked of Qt, once
// the application exists, before any call of either system), and nothing
// elsewhere (offscreen).
#pragma once

class QString;
class QWidget;

namespace dulmar::platform {

// Chooses how Qt's X11 plugin sends the painted pixels to the server; call
// before the application is made. A frame of this game is a few small
// squares where balls moved: sent with the X request itself, they cost
// less on both sides than through shared memory, which makes every paint
// wait for the server to release the previous one. A user's own
// QT_XCB_NO_MITSHM setting is kept.
void chooseImageTransport();

// Leaves the top-level window's title empty on the window itself: Qt
// would show the application's name where the caption is empty. Call
// it each time the window is shown, before it is mapped. On Wayland the
// title is cleared once the event loop runs again, after Qt has made the
// window's shell surface.
void clearCaption(QWidget* window);

// Keeps a fixed-size top-level window (the main window, a dialog) out of
// the maximized state: a request for it, from the program or from the
// maximize button that Qt draws itself on Wayland, is taken back at once.
// A Wayland compositor would answer with its screen's size, which the
// window cannot take, and end the program for not taking it. Call before
// the window is first shown.
void refuseMaximize(QWidget* window);

// The narrowest a window titled TITLE can be for its title bar to show
// the whole title: on Wayland, where Qt draws the title bar itself (its
// icon at the left, then the title centred over the whole width, cut
// short before three buttons at the right), a small message box would
// show "Dul" of "Dulmar". 0 where the windowing system draws the bar.
int widthForTitle(const QString& title);

// Quits the application when another program destroys the window's
// native window (xdotool windowclose, xkill -id): Qt is not told and
// would run on with no window. X11 only: on Wayland no other program can.
void quitWhenDestroyed(QWidget* window);

}  // namespace dulmar::platform
