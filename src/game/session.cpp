#include "game/session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/numeric.h"
#include "table/table.h"

namespace dulmar {

namespace {

// As a float: the aim point is kept in floats.
constexpr float kBallCentre = static_cast<float>(table::kBallCentre);

}  // namespace

Session::Session() { recorder_.begin(game_); }

// At most this many shots of a game can be taken back: a game of more
// is a game of hundreds of kilobytes kept.
constexpr std::size_t kMostUndoPoints = 1000;

Input Session::applyLive(const Input& in) {
    frontEndMs_ = in.ms;
    const std::uint64_t games = game_.gamesBegun();
    // The ticks due first (Game::apply would run them too): one of them may
    // open the box, and the game before a shot is the one they leave.
    game_.advanceTo(in.ms);
    const bool boxWasOpen = game_.endBoxOpen();
    const bool lostBox = boxWasOpen && game_.endBoxText() == kLostBoxText;
    // A new game while the box is open answers it: the answer is what
    // begins the next game, and a game begun under an open box would take
    // shots that move nothing and play another game from its recording.
    // The front end is told to take its box down.
    const Input record = in.kind == Input::Kind::NewGame && boxWasOpen ? Input::endBoxClosed(in.ms) : in;
    noteUndo(record, boxWasOpen, lostBox);
    const Input applied = game_.apply(record);
    recorder_.record(applied, game_);
    noteAim(record, games);
    return applied;
}

void Session::noteUndo(const Input& in, bool boxWasOpen, bool lostBox) {
    switch (in.kind) {
        case Input::Kind::Shoot:
            if (boxWasOpen) return;
            // A shot of another game: the lost game's points go.
            if (game_.gamesBegun() != undoGame_) undo_.clear();
            undoGame_ = game_.gamesBegun();
            if (undo_.size() == kMostUndoPoints) undo_.erase(undo_.begin());
            undo_.push_back({game_, recorder_, keyAim_, aimTaken_});
            break;
        case Input::Kind::NewGame: undo_.clear(); break;
        case Input::Kind::EndBoxClosed:
            if (boxWasOpen && !lostBox) undo_.clear();
            break;
        case Input::Kind::Time:
        case Input::Kind::Aim: break;
    }
}

bool Session::undo(std::int64_t frontEndMs) {
    play(Input::time(frontEndMs));
    if (!canUndo()) return false;
    UndoPoint point = std::move(undo_.back());
    undo_.pop_back();
    collectEvents();
    // Box numbers go on from those given: the game put back has opened
    // fewer.
    const std::uint64_t given = boxesBefore_ + game_.endBoxesOpened();
    game_ = std::move(point.game);
    boxesBefore_ = given - game_.endBoxesOpened();
    recorder_ = std::move(point.recorder);
    keyAim_ = point.keyAim;
    aimTaken_ = point.aimTaken;
    undoGame_ = game_.gamesBegun();
    // The game goes on from where it stood, at this moment: no time passes
    // for it between the shot and its taking back.
    game_.continueAt(frontEndMs);
    game_.markAllChanged();
    plan_.made = false;
    events_.push_back({Event::Kind::ShotTakenBack, 0, game_.state().shotCount});
    return true;
}

void Session::noteAim(const Input& in, std::uint64_t gamesBefore) {
    if (game_.gamesBegun() != gamesBefore) {
        aimTaken_ = false;
        keyAim_ = false;
    }
    if (in.kind == Input::Kind::Aim) aimTaken_ = true;
}

bool Session::play(const Input& in) {
    // Every call that moves the game on notes the front end's clock.
    frontEndMs_ = in.ms;
    bool taken = true;
    if (replay_) advanceReplay(in.ms);
    if (replay_) {
        switch (in.kind) {
            case Input::Kind::Time: break;
            case Input::Kind::Aim:
            case Input::Kind::Shoot: taken = false; break;
            case Input::Kind::NewGame: finishReplay(in.ms); break;
            case Input::Kind::EndBoxClosed:
                if (game_.endBoxOpen())
                    finishReplay(in.ms);
                else
                    taken = false;
                break;
        }
    }
    if (taken && !replay_) {
        if (in.kind == Input::Kind::Aim) keyAim_ = false;
        const bool boxOpen = game_.endBoxOpen();
        applyLive(in);
        if (in.kind == Input::Kind::EndBoxClosed && boxOpen && !game_.endBoxOpen()) playerAnswered_ = true;
    }
    // The box a replay waited for is answered (by the player, or by the
    // replay that played meanwhile): it plays from this moment.
    if (waitingReplay_ && !game_.endBoxOpen()) {
        Recording next = std::move(*waitingReplay_);
        waitingReplay_.reset();
        beginReplay(next, in.ms);
    }
    return taken;
}

bool Session::answerEndBox(std::uint64_t id, std::int64_t frontEndMs) {
    // Brought up to the answer's moment first: a replay may have answered
    // this box meanwhile.
    play(Input::time(frontEndMs));
    if (id == 0 || id != endBoxId()) return false;
    return play(Input::endBoxClosed(frontEndMs));
}

namespace {

unsigned keyBit(Key k) { return 1u << static_cast<unsigned>(k); }

}  // namespace

bool Session::keyDown(Key key, bool shift, bool repeat, std::int64_t stamp, std::int64_t frontEndMs,
                      bool atTable) {
    const bool held = (heldKeys_ & keyBit(key)) != 0;
    const bool fresh = !repeat && !held && !(lastRelease_.key == key && lastRelease_.stamp == stamp);
    heldKeys_ |= keyBit(key);
    if (!atTable) return false;
    const int step = shift ? kKeyAimBigStep : kKeyAimStep;
    switch (key) {
        case Key::Left: moveAim(-step, 0, frontEndMs); break;
        case Key::Right: moveAim(step, 0, frontEndMs); break;
        case Key::Up: moveAim(0, -step, frontEndMs); break;
        case Key::Down: moveAim(0, step, frontEndMs); break;
        case Key::Space:
        case Key::Enter:
            // A held key never shoots: not the Enter still down from
            // answering a box, nor Space held through a roll.
            if (fresh) play(Input::shoot(frontEndMs));
            break;
    }
    return true;
}

bool Session::tap(float x, float y, std::int64_t stamp, std::int64_t frontEndMs) {
    if (!play(Input::aim(frontEndMs, x, y))) return false;
    const bool second = lastTap_ && stamp - lastTap_->stamp < kDoubleTapMs &&
                        std::hypot(x - lastTap_->x, y - lastTap_->y) < kDoubleTapDistance;
    if (second) {
        lastTap_.reset();
        play(Input::shoot(frontEndMs));
    } else {
        lastTap_ = Tap{x, y, stamp};
    }
    return true;
}

bool Session::press(int number, float x, float y, std::int64_t stamp, std::int64_t frontEndMs) {
    const Press& last = lastPress_;
    const bool restarted = number == 1 && last.number == 3 && stamp - last.stamp <= kRunRestartMs &&
                           std::hypot(x - last.x, y - last.y) <= kRunRestartDistance;
    // A press that follows the last in the system's numbering goes on with
    // its run; any other is what the system numbered it (a second press
    // whose first came elsewhere, off the table, is still the second).
    const bool follows = restarted || (number > 1 && number == last.number + 1);
    const int inRun = follows ? last.inRun + 1 : std::max(number, 1);
    lastPress_ = {number, x, y, stamp, inRun};
    return inRun % 2 == 0 && play(Input::shoot(frontEndMs));
}

void Session::keyUp(Key key, std::int64_t stamp) {
    heldKeys_ &= ~keyBit(key);
    lastRelease_ = {key, stamp};
}

void Session::collectEvents() {
    if (!game_.hasEvents()) return;
    std::vector<Event> happened = game_.takeEvents();
    events_.insert(events_.end(), happened.begin(), happened.end());
}

std::vector<Event> Session::takeEvents() {
    collectEvents();
    return std::exchange(events_, {});
}

Update Session::takeUpdate() {
    Update u;
    u.changes = game_.takeChanges();
    u.endBoxTakenDown = u.changes.endBoxClosed && !playerAnswered_;
    playerAnswered_ = false;
    collectEvents();
    u.events = !events_.empty();

    const bool shown = keyAimShown();
    if (shown != markShown_ || (shown && (aimX() != markX_ || aimY() != markY_))) {
        u.aimMark = true;
        markShown_ = shown;
        markX_ = aimX();
        markY_ = aimY();
    }
    if (!shown) {
        u.tableWords = !words_.empty();
        words_.clear();
    } else if (game_.atRest()) {
        const Ball& white = game_.ball(kCueBall);
        const std::array<float, 4> from{aimX(), aimY(), white.left, white.top};
        if (words_.empty() || from != wordsFrom_) {
            wordsFrom_ = from;
            std::string words = aimDescription();
            u.tableWords = words != words_;
            words_ = std::move(words);
        }
    }
    if (replaying() != replayShown_) {
        u.replay = true;
        replayShown_ = replaying();
    }
    return u;
}

bool Session::moveAim(int dx, int dy, std::int64_t frontEndMs) {
    if (replay_) advanceReplay(frontEndMs);
    if (replay_) return false;
    float x, y;
    if (!aimTaken_) {
        const Ball& white = game_.ball(kCueBall);
        x = white.left + kBallCentre;
        y = white.top + kBallCentre + kKeyAimStartDistance;
    } else {
        x = game_.state().mouseX + static_cast<float>(dx);
        y = game_.state().mouseY + static_cast<float>(dy);
    }
    return aimAt(x, y, frontEndMs);
}

bool Session::aimAt(float x, float y, std::int64_t frontEndMs) {
    if (replay_) advanceReplay(frontEndMs);
    if (replay_) return false;
    // Held to the picture; an aim point the pointer left outside it (or a
    // start below a white ball near the bottom cushion) comes back in.
    if (!(x >= 0)) x = 0;
    if (!(y >= 0)) y = 0;
    x = std::min(x, static_cast<float>(kTablePictureWidth - 1));
    y = std::min(y, static_cast<float>(kTablePictureHeight - 1));
    applyLive(Input::aim(frontEndMs, x, y));
    keyAim_ = true;
    return true;
}

std::string Session::aimDescription() const {
    const Ball& white = game_.ball(kCueBall);
    const double dx = static_cast<double>(aimX()) - (white.left + kBallCentre);
    const double dy = static_cast<double>(aimY()) - (white.top + kBallCentre);
    // Held to what a long holds on any machine: a replay may aim anywhere.
    const long distance = std::lround(std::min(std::hypot(dx, dy), 1e9));
    if (distance == 0) return "Aim on the white ball";
    // Eight directions, each 45 degrees wide; y grows downwards.
    static constexpr const char* kWhere[] = {"right of", "below and right of", "below", "below and left of",
                                             "left of",  "above and left of",  "above", "above and right of"};
    static constexpr const char* kRolls[] = {"left",  "up and left",    "up",   "up and right",
                                             "right", "down and right", "down", "down and left"};
    constexpr double kPi = 3.14159265358979323846;
    const double turns = std::atan2(dy, dx) / (2 * kPi);
    const int sector = static_cast<int>(std::lround(turns * 8 + 8)) % 8;
    return "Aim " + std::to_string(distance) + (distance == 1 ? " pixel " : " pixels ") + kWhere[sector] +
           " the white ball; a shot rolls it " + kRolls[sector];
}

bool Session::startReplay(const Recording& recording, std::int64_t frontEndMs) {
    // The box may have opened since the front end's last call.
    play(Input::time(frontEndMs));
    if (game_.endBoxOpen()) {
        waitingReplay_ = recording;
        return false;
    }
    waitingReplay_.reset();
    beginReplay(recording, frontEndMs);
    return true;
}

void Session::beginReplay(const Recording& recording, std::int64_t frontEndMs) {
    // A replay cut short ends here, and what the game in play did is told
    // before it goes.
    if (replay_) finishReplay(frontEndMs);
    collectEvents();
    boxesBefore_ += game_.endBoxesOpened();
    game_ = gameFrom(recording.start);
    plan_.made = false;
    // A game that ended before is no longer the one to save.
    recorder_ = Recorder{};
    recorder_.begin(game_);
    replay_ = Replay{recording, 0, frontEndMs};
    events_.push_back({Event::Kind::ReplayBegun});
    keyAim_ = false;
    aimTaken_ = false;
    // A recording that ends at its start is played at once.
    advanceReplay(frontEndMs);
}

void Session::advanceReplay(std::int64_t frontEndMs) {
    frontEndMs_ = frontEndMs;
    Replay& r = *replay_;
    const std::vector<Input>& records = r.recording.records;
    std::int64_t t = saturatingSub(frontEndMs, r.offset);
    if (t < game_.now()) {
        r.offset = saturatingSub(frontEndMs, game_.now());
        return;
    }
    // As a live game: the game's one stall rule, counted from the first
    // thing due, a tick or the replay's next record.
    const std::int64_t dropped = game_.stalledMs(t, std::min(game_.nextDue(), nextReplayEventOnGameClock()));
    r.offset = saturatingAdd(r.offset, dropped);
    t -= dropped;
    while (r.next < records.size() && records[r.next].ms <= t) {
        const Input& in = records[r.next++];
        const std::uint64_t games = game_.gamesBegun();
        game_.applyOnGameClock(in);
        recorder_.record(in, game_);
        noteAim(in, games);
    }
    // Twice: a box that opened on the way stopped the clock at its instant.
    game_.runUntil(std::min(t, r.recording.endMs));
    game_.runUntil(std::min(t, r.recording.endMs));
    if (t >= r.recording.endMs) finishReplay(saturatingAdd(r.offset, r.recording.endMs));
}

void Session::finishReplay(std::int64_t frontEndMs) {
    collectEvents();
    events_.push_back({Event::Kind::ReplayEnded});
    replay_.reset();
    game_.continueAt(frontEndMs);
}

std::int64_t Session::nextDueOnFrontEndClock() const {
    if (!replay_) return game_.nextDueOnFrontEndClock();
    const std::int64_t next = std::min(game_.nextDue(), nextReplayEventOnGameClock());
    return std::min(saturatingAdd(next, replay_->offset), kNever - 1);
}

Course Session::planCourse(std::int64_t horizonMs) {
    Course course;
    Game copy = game_;
    copy.takeChanges();
    const std::int64_t start = copy.now();
    const std::int64_t replay = nextReplayEventOnGameClock();
    const std::int64_t limit =
        std::min(saturatingAdd(start, std::clamp<std::int64_t>(horizonMs, 0, kMaxPlanMs)), replay);
    for (;;) {
        const std::int64_t due = copy.nextDue();
        if (due == kNever) {
            // Balls at rest: only a replay's record moves the game on.
            if (course.endMs < 0 && replay != kNever) course.endMs = std::max(replay, start) - start;
            break;
        }
        if (due > limit) {
            course.endMs = limit - start;
            break;
        }
        copy.runUntil(due);
        const Changes c = copy.takeChanges();
        for (int n = 1; n <= kBalls; ++n)
            if (c.ball(n)) course.steps.push_back({n, due - start, copy.ball(n)});
        course.endMs = due - start;
        Changes beyondBalls = c;
        beyondBalls.balls = 0;
        if (beyondBalls.any()) break;
    }
    if (course.endMs > 0) game_.showingUntil(std::min(start + course.endMs, limit));
    plan_ = {true, start, frontEndMs_, course.endMs < 0 ? kNever : saturatingAdd(frontEndMs_, course.endMs),
             game_.courseChanges()};
    return course;
}

bool Session::planHolds(std::int64_t frontEndMs) const {
    return plan_.made && frontEndMs < plan_.endFrontEndMs && game_.courseChanges() == plan_.courseChanges &&
           game_.now() - plan_.gameMs == frontEndMs_ - plan_.frontEndMs;
}

void Session::stopShowing(std::int64_t frontEndMs) {
    play(Input::time(frontEndMs));
    game_.stopShowing();
    plan_.made = false;
}

std::int64_t Session::nextReplayEventOnGameClock() const {
    if (!replay_) return kNever;
    const Replay& r = *replay_;
    std::int64_t next = r.recording.endMs;
    if (r.next < r.recording.records.size()) next = std::min(next, r.recording.records[r.next].ms);
    return next;
}

}  // namespace dulmar
