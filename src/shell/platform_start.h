// Qt ends the process with an abort when no platform can be opened, from
// inside QApplication's constructor, after a page of hints about plugins.
// While a PlatformStartGuard lives, that failure becomes one line naming
// the platforms Qt tried and their displays, and exit status 1.
#pragma once

#include <QString>
#include <QStringList>

namespace dulmar {

class PlatformStartGuard {
public:
    // Given the command line that QApplication is about to read.
    PlatformStartGuard(int argc, char** argv);
    // Hands Qt's messages back to the handler from before; the messages
    // held back meanwhile (those of a platform tried in vain and given
    // up for the next in a list included) are passed on.
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

    // Some platforms open without a single screen (linuxfb without a
    // frame buffer), where Qt crashes at the first window: that is a
    // display that cannot be opened too, and ends the program the same
    // way. Call once QApplication exists.
    void requireScreen();
};

// The one line for Qt's platform messages before its fatal one, given as
// "category: text" in order; fatal is the fatal message, and requested
// the platform setting Qt was given, named when its messages do not;
// waylandSocket where a Wayland platform looks for its compositor, empty
// when XDG_RUNTIME_DIR, which it needs for that, is not a full path.
QString platformFailureLine(const QStringList& messages, const QString& fatal, const QString& requested,
                            const QString& waylandSocket);

}  // namespace dulmar
