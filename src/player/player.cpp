#include "player/player.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "game/events.h"
#include "table/table.h"

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace dulmar::player {

namespace {

// The aim points a pointer on the table picture can take.
constexpr double kAimMin = 0;
constexpr double kAimMaxX = kTablePictureWidth - 1;
constexpr double kAimMaxY = kTablePictureHeight - 1;

// The velocity Game::shoot gives the white ball from its centre c and an
// aim point: floor((c - aim) / 5), the aim as the float it is kept in.
int velocity(double centre, float aim) { return static_cast<int>(std::floor((centre - aim) / 5)); }

// The aim points along one axis: for each velocity, the middle of the part
// of its cell that lies on the picture.
struct AxisShot {
    int v;
    float aim;
};
std::vector<AxisShot> axisShots(double centre, double max) {
    std::vector<AxisShot> out;
    const int lowest = static_cast<int>(std::floor((centre - max) / 5));
    const int highest = static_cast<int>(std::floor((centre - kAimMin) / 5));
    for (int v = lowest; v <= highest; ++v) {
        // The cell: centre - 5 (v + 1) < aim <= centre - 5 v.
        const double lo = std::max(kAimMin, centre - 5.0 * (v + 1));
        const double hi = std::min(max, centre - 5.0 * v);
        if (hi < lo) continue;
        const float aim = static_cast<float>((lo + hi) / 2);
        if (velocity(centre, aim) == v && aim >= kAimMin && aim <= max) out.push_back({v, aim});
    }
    return out;
}

// Runs body(i) for every i below count, on `threads` threads taking the
// next index in turn; each i is done once, whatever the threads.
template <typename Body>
void forEach(std::size_t count, unsigned threads, const Body& body) {
#ifndef __EMSCRIPTEN__
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(count / 64, 1)));
    if (threads > 1) {
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) body(i);
        };
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
        return;
    }
#else
    (void)threads;
#endif
    for (std::size_t i = 0; i < count; ++i) body(i);
}

bool clearOf(const Game& game, double x1, double y1, double x2, double y2, int skipA, int skipB) {
    // No shown ball but the two named lies within a ball's diameter of the
    // segment (positions, not centres: the same offset for all).
    const double dx = x2 - x1, dy = y2 - y1;
    const double length2 = dx * dx + dy * dy;
    for (int n = 1; n <= kBalls; ++n) {
        if (n == skipA || n == skipB || !game.ball(n).visible) continue;
        const double px = game.ball(n).left - x1, py = game.ball(n).top - y1;
        const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
        const double ex = px - t * dx, ey = py - t * dy;
        if (ex * ex + ey * ey < table::kContactDistance * table::kContactDistance) return false;
    }
    return true;
}

}  // namespace

std::vector<Shot> shotsOf(const Game& game) {
    const Ball& white = game.ball(kCueBall);
    // As Game::shoot takes it: the position stored in the snapshot.
    const double cx = static_cast<double>(white.left) + table::kBallCentre;
    const double cy = static_cast<double>(white.top) + table::kBallCentre;
    const std::vector<AxisShot> xs = axisShots(cx, kAimMaxX);
    const std::vector<AxisShot> ys = axisShots(cy, kAimMaxY);
    std::vector<Shot> shots;
    shots.reserve(xs.size() * ys.size());
    for (const AxisShot& y : ys)
        for (const AxisShot& x : xs) shots.push_back({x.v, y.v, x.aim, y.aim});
    return shots;
}

bool noWinLeft(const Game& game) {
    const bool black = game.ball(kBlackBall).visible;
    const int left = game.state().ballsLeft;
    return black ? left <= 0 : left > 0;
}

bool atRest(const Game& game, std::int64_t shotAtMs) {
    return game.atRest() || game.now() - shotAtMs >= kRestHorizonMs;
}

Outcome play(const Game& game, const Shot& shot, Game* after) {
    Game copy = game;
    copy.takeEvents();
    copy.aim(shot.aimX, shot.aimY);
    copy.shoot();
    const std::int64_t start = copy.now();
    while (!copy.endBoxOpen() && !atRest(copy, start)) {
        const std::int64_t next = copy.nextDue();
        if (next == kNever) break;
        copy.runUntil(std::min(next, start + kRestHorizonMs));
    }
    Outcome o;
    for (const Event& e : copy.takeEvents()) {
        switch (e.kind) {
            case Event::Kind::BallSunk: o.sunk.push_back(e.ball); break;
            case Event::Kind::BlackSunkEarly: o.blackEarly = true; break;
            case Event::Kind::Won: o.won = true; break;
            case Event::Kind::Lost: o.whiteLost = true; break;
            default: break;
        }
    }
    // A game its box ended has its win or its loss already.
    o.winLost = !copy.endBoxOpen() && noWinLeft(copy);
    if (after) *after = std::move(copy);
    return o;
}

int openPots(const Game& game) {
    int pots = 0;
    const Ball& white = game.ball(kCueBall);
    if (!white.visible) return 0;
    int objectBallsShown = 0;
    for (int n = 2; n <= kBalls; ++n) objectBallsShown += game.ball(n).visible;
    for (int n = 2; n <= kBalls; ++n) {
        const Ball& b = game.ball(n);
        if (!b.visible || (n == kBlackBall && objectBallsShown > 1)) continue;
        for (const Point& pocket : table::kParking) {
            const double dx = pocket.left - b.left, dy = pocket.top - b.top;
            const double d = std::hypot(dx, dy);
            if (d == 0) continue;
            // Where the white ball must be as it meets the object ball to
            // send it along the line of their centres into the pocket.
            const double gx = b.left - dx / d * table::kContactDistance;
            const double gy = b.top - dy / d * table::kContactDistance;
            if (gx < table::kLeftLine || gx > table::kRightLine || gy < table::kTopLine ||
                gy > table::kBottomLine)
                continue;
            if (clearOf(game, white.left, white.top, gx, gy, kCueBall, n) &&
                clearOf(game, b.left, b.top, pocket.left, pocket.top, kCueBall, n))
                ++pots;
        }
    }
    return pots;
}

namespace {

// A tied shot's table: its open pots, or -1 where it ends the game.
int judge(const Game& game, const Shot& shot) {
    Game after;
    play(game, shot, &after);
    return after.endBoxOpen() ? -1 : openPots(after);
}

}  // namespace

HintSearch::HintSearch(const Game& game) : game_(game), shots_(shotsOf(game)), outcomes_(shots_.size()) {
    if (shots_.empty()) done_ = true;
}

bool HintSearch::advance(std::size_t shots) {
    for (; !done_ && shots > 0; --shots) {
        if (!judging_) {
            outcomes_[next_] = play(game_, shots_[next_]);
            if (++next_ == shots_.size()) findTied();
        } else {
            leaves_[next_] = judge(game_, shots_[tied_[next_]]);
            if (++next_ == tied_.size()) choose();
        }
    }
    return done_;
}

void HintSearch::findTied() {
    std::size_t most = 0;
    bool anySafe = false;
    for (const Outcome& o : outcomes_)
        if (o.safe()) {
            anySafe = true;
            most = std::max(most, o.sunk.size());
        }
    // The candidates: the safe shots that sink the most; where none is
    // safe, every shot (the hint then says so).
    tied_.clear();
    for (std::size_t i = 0; i < shots_.size(); ++i)
        if (!anySafe || (outcomes_[i].safe() && outcomes_[i].sunk.size() == most)) tied_.push_back(i);
    leaves_.assign(tied_.size(), 0);
    judging_ = true;
    next_ = 0;
}

void HintSearch::choose() {
    std::size_t best = 0;
    for (std::size_t k = 1; k < tied_.size(); ++k)
        if (leaves_[k] > leaves_[best]) best = k;
    hint_.any = true;
    hint_.shot = shots_[tied_[best]];
    hint_.outcome = outcomes_[tied_[best]];
    hint_.leaves = leaves_[best];
    hint_.tried = shots_.size() + tied_.size();
    done_ = true;
}

Hint hint(const Game& game, unsigned threads) {
    // The search's own steps, each stage's shots played on the threads.
    HintSearch search(game);
    if (search.done()) return search.result();
    forEach(search.shots_.size(), threads,
            [&](std::size_t i) { search.outcomes_[i] = play(search.game_, search.shots_[i]); });
    search.findTied();
    forEach(search.tied_.size(), threads,
            [&](std::size_t k) { search.leaves_[k] = judge(search.game_, search.shots_[search.tied_[k]]); });
    search.choose();
    return search.result();
}

std::string hintWords(const Hint& h) {
    if (!h.any) return "Hint: there is no shot to give.";
    const Outcome& o = h.outcome;
    if (!o.safe())
        return "Hint: every shot loses the white ball or sinks the black one too early; this one is the "
               "first.";
    if (o.sunk.empty())
        return "Hint: no shot sinks a ball safely; this one keeps the white and the black ball on the table "
               "and "
               "leaves the most balls to sink next.";
    std::string balls;
    for (std::size_t i = 0; i < o.sunk.size(); ++i) {
        if (i > 0) balls += i + 1 == o.sunk.size() ? " and " : ", ";
        balls += "the ";
        balls += ballName(o.sunk[i]);
    }
    if (o.won) return "Hint: this shot wins: it sinks " + balls + " ball.";
    return "Hint: this shot sinks " + balls + " ball.";
}

}  // namespace dulmar::player
