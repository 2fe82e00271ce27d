#include "headless.h"

#include <limits>

namespace dulmar {

void HeadlessTable::setTimerEnabled(int ball, bool enabled) {
    Timer& t = timers_[idx(ball)];
    // Enabling a stopped timer makes its first tick fall one period later.
    if (enabled && !t.enabled) t.due = now_ + t.interval;
    t.enabled = enabled;
}

void HeadlessTable::setTimerInterval(int ball, int milliseconds) {
    Timer& t = timers_[idx(ball)];
    // A timer already running keeps its schedule; one enabled with no
    // period starts counting now.
    if (t.enabled && t.interval <= 0) t.due = now_ + milliseconds;
    t.interval = milliseconds;
}

bool HeadlessTable::idle() const {
    for (const Timer& t : timers_)
        if (t.enabled && t.interval > 0) return false;
    return true;
}

void HeadlessTable::run(Game& game, std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    for (;;) {
        std::int64_t next = std::numeric_limits<std::int64_t>::max();
        for (const Timer& t : timers_)
            if (t.enabled && t.interval > 0 && t.due < next) next = t.due;
        if (next > end) break;
        now_ = next;
        // Ticks due at one instant run in ascending ball number, each seeing
        // what the ones before it left; a timer an earlier tick stopped (or
        // stopped and started again) is no longer due now.
        for (int n = 1; n <= kBalls; ++n) {
            Timer& t = timers_[idx(n)];
            if (!(t.enabled && t.interval > 0 && t.due == now_)) continue;
            t.due = now_ + t.interval;
            game.Timer_Timer(n);
        }
    }
    now_ = end;
}

}  // namespace dulmar
