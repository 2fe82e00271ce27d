// The ball timers' schedule, kept in milliseconds of the game's own clock.
#include <algorithm>

#include "game/game.h"
#include "game/numeric.h"

namespace dulmar {

void Game::setTimerEnabled(int n, bool enabled) {
    BallTimer& t = timers_[idx(n)];
    // Enabling a stopped timer makes its first tick fall one period later.
    if (enabled && !t.enabled) t.dueMs = now_ + t.periodMs;
    t.enabled = enabled;
}

void Game::setTimerPeriod(int n, int milliseconds) {
    BallTimer& t = timers_[idx(n)];
    // A running timer keeps the tick already due (a contact waking a ball
    // that still rolls); one enabled with no period starts counting now.
    if (t.enabled && t.periodMs <= 0) t.dueMs = now_ + milliseconds;
    t.periodMs = milliseconds;
}

std::int64_t Game::nextDue() const {
    if (endBoxOpen()) return kNever;
    std::int64_t next = kNever;
    for (const BallTimer& t : timers_)
        if (t.enabled && t.periodMs > 0) next = std::min(next, t.dueMs);
    return next;
}

bool Game::atRest() const {
    if (endBoxOpen()) return true;
    for (int n = 1; n <= kBalls; ++n) {
        const BallTimer& t = timers_[idx(n)];
        if (ball(n).visible && t.enabled && t.periodMs > 0) return false;
    }
    return true;
}

void Game::dropDueTicks(std::int64_t until) {
    for (BallTimer& t : timers_)
        if (t.enabled && t.periodMs > 0 && t.dueMs <= until)
            t.dueMs += ((until - t.dueMs) / t.periodMs + 1) * t.periodMs;
}

void Game::runUntil(std::int64_t t) {
    while (!endBoxOpen()) {
        const std::int64_t next = nextDue();
        if (next > t) {
            now_ = std::max(now_, t);
            return;
        }
        now_ = next;
        // Ticks due at one instant run in ascending ball number, each seeing
        // what the ones before it left; a timer an earlier tick stopped (or
        // stopped and started again) is no longer due now. This order makes
        // every front end, and every replay of the same input, show the same
        // table.
        for (int n = 1; n <= kBalls; ++n) {
            BallTimer& timer = timers_[idx(n)];
            if (!(timer.enabled && timer.periodMs > 0 && timer.dueMs == now_)) continue;
            timer.dueMs = now_ + timer.periodMs;
            tickBall(n);
            if (endBoxOpen()) return;
        }
    }
    // The game-end box is open: the ticks that fall due meanwhile are lost.
    dropDueTicks(t);
    now_ = std::max(now_, t);
}

void Game::advanceTo(std::int64_t frontEndMs) {
    std::int64_t t = saturatingSub(frontEndMs, frontEndOffset_);
    if (t < now_) {
        // The front end's clock went back: the game stands still now and
        // moves on from here with the next later time.
        frontEndOffset_ = saturatingSub(frontEndMs, now_);
        return;
    }
    if (t == now_) return;
    // Past the end of time nothing moves; that is 285,000 years away.
    if (t > kEndOfTimeMs) {
        frontEndOffset_ = saturatingAdd(frontEndOffset_, t - kEndOfTimeMs);
        t = kEndOfTimeMs;
    }
    const std::int64_t dropped = stalledMs(t, nextDue());
    frontEndOffset_ = saturatingAdd(frontEndOffset_, dropped);
    runUntil(t - dropped);
}

std::int64_t Game::stalledMs(std::int64_t t, std::int64_t next) const {
    if (next == kNever) return 0;
    const std::int64_t from = std::max(next, std::min(t, shownUntil_));
    return t - from > kMaxCatchUpMs ? t - from - kMaxCatchUpMs : 0;
}

void Game::continueAt(std::int64_t frontEndMs) { frontEndOffset_ = saturatingSub(frontEndMs, now_); }

std::int64_t Game::nextDueOnFrontEndClock() const {
    const std::int64_t due = nextDue();
    return due == kNever ? kNever : std::min(saturatingAdd(due, frontEndOffset_), kNever - 1);
}

}  // namespace dulmar
