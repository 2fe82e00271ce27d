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
    PlatformStartGuard();
    // Hands Qt's messages back to the handler from before; the messages
    // held back meanwhile (those of a platform tried in vain and given
    // up for the next in a list included) are passed on.
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

// The one line written for Qt's platform messages that came before its
// fatal one, given as "category: text" in order; exposed for the tests.
QString platformFailureLine(const QStringList& messages);

}  // namespace dulmar
