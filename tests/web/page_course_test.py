#!/usr/bin/python3
"""The page's balls in time: after a real double-click the white ball of a
break rolls on the screen along dulmar-sim's course at the game's speed,
never going back, and comes to rest when the driver's does; and a replay
link plays for its recorded length.

What is on the screen is read without the game: a script run before the
page's own records, at every animation frame, the white ball canvas's
computed transform (the place the compositor shows, in device pixels of
the balls' layer) on the frame's own clock, and the time of the
double-click's second press as the page saw it. The game's state is never
read here: reading it brings the game up to date, which would hide a page
that shows it late.

Usage: page_course_test.py WEB_DIR [--sim DULMAR_SIM] [--browser chromium|firefox]
"""

import json
import os
import sys
import time

import page_support as ps
import replay_support as rs
from page_support import TestFailure

sys.path.insert(0, os.path.join(ps.HERE, "..", "support"))
import course  # noqa: E402

# Frames from the page's own clock (performance.now's time base): rAF
# stamps, the white ball's translation, whether the replay label shows.
RECORDER = """
(() => {
  const rec = { frames: [], presses: [], shot: null };
  window.testCourse = rec;
  addEventListener("mousedown", (e) => rec.presses.push([e.timeStamp, performance.now()]), true);
  addEventListener("dblclick", () => { rec.shot = rec.presses[rec.presses.length - 1] || null; }, true);
  const place = (el) => {
    const t = getComputedStyle(el).transform;
    if (!t || t === "none") return [0, 0];
    const m = new DOMMatrixReadOnly(t);
    return [m.m41, m.m42];
  };
  const frame = (now) => {
    const white = document.querySelector(".balls canvas");
    const label = document.querySelector('[data-name="replayLabel"]');
    if (white) rec.frames.push([now, ...place(white), label ? label.checkVisibility() : false]);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();
"""


def recorded(page):
    return json.loads(page.b.evaluate("JSON.stringify(window.testCourse)"))


def shot_time(rec):
    """The second press's time: the event's stamp, or when the page handled
    it where a browser stamps synthetic input otherwise (then it is late by
    the handling, a ms or two)."""
    if rec["shot"] is None:
        raise TestFailure("the page saw no double-click")
    stamp, handled = rec["shot"]
    return stamp if handled - 1000 <= stamp <= handled + 1 else handled


def white_in_shot(page):
    """The white ball's top-left in a screenshot of the table, in device
    pixels (at scale 1), from its pure white pixels: at scale 1 the look's
    disc has them in a square of 15 x 15 from (1, 1) of the ball's. None
    where they are not that square: another ball covers part of it, or the
    cue line, white too, is drawn."""
    shot = page.shot(client_only=True)
    xs, ys = [], []
    for y in range(ps.TABLE_H):
        for x in range(ps.TABLE_W):
            if shot.in_table(x, y) == (255, 255, 255):
                xs.append(x)
                ys.append(y)
    if not xs or max(xs) - min(xs) != 14 or max(ys) - min(ys) != 14:
        return None
    return min(xs) - 1, min(ys) - 1


def check_break_rolls_at_the_games_speed(page, sim, hint=False):
    """The white ball of a break at (160, 440), frame by frame, on the
    driver's course within a device pixel and a frame or so behind it; at
    rest on the screen within 300 ms of the driver's last move."""
    want = course.driver_course(sim.command, *course.BREAK)
    with page.injected(RECORDER):
        page.load()
        page.b.double_click(*page.at_table(*course.BREAK))
        if hint:
            # H while the break rolls: the hint is worked out meanwhile.
            time.sleep(0.2)
            page.b.key("h")
        # Sampled until the ball has shown at the driver's rest for half a
        # second past the bound, or long enough to show a slow one.
        until = want.rest_time + 300 + 500
        deadline = time.monotonic() + 8
        while time.monotonic() < deadline:
            time.sleep(0.25)
            rec = recorded(page)
            if rec["shot"] is None:
                continue
            t0 = shot_time(rec)
            last = rec["frames"][-1]
            if last[0] - t0 > until and (round(last[1]), round(last[2])) == want.rest:
                break
        rec = recorded(page)
        at_rest = white_in_shot(page)
    t0 = shot_time(rec)
    samples = [(t - t0, round(x), round(y)) for t, x, y, _ in rec["frames"] if t - t0 > -200]
    try:
        figures = course.check(want, samples)
    except course.CourseFailure as e:
        raise TestFailure(f"the break on the page: {e}") from None
    print(f"  {course.summary(figures)}", flush=True)
    # The hint's aim mark, ringed in white, lies on the table then.
    if not hint and at_rest != want.rest:
        raise TestFailure(f"the screenshot shows the white ball at {at_rest}, its frames and the driver at "
                          f"{want.rest}")


def check_break_rolls_so_while_a_hint_is_worked_out(page, sim):
    """The same break with H pressed 0.2 s into its roll: the page works
    the hint out in slices between its frames, and the course on the
    screen is the driver's all the same (the screenshot at rest is left
    out: the hint's mark lies on the table)."""
    check_break_rolls_at_the_games_speed(page, sim, hint=True)
    page.wait(lambda: not page.b.evaluate("window.dulmar.hinting()"), "the hint", 5)


def check_replay_plays_for_its_length(page, sim):
    """An 8.75 s replay link: from its white ball's first move on the screen to
    its label's going, the recorded time within 3 %; and a screenshot taken
    while it plays shows the white ball where the frames had it."""
    text = course.replay_text()
    want = course.driver_course(sim.command, *course.BREAK)
    page.load()
    link = f"{page.b.url()}#{rs.fragment(text)}"
    with page.injected(RECORDER):
        rs.open_link(page, link)
        # Half a second after the first shot: the cue line is gone and the
        # white ball rolls. Again where something white lay over it.
        time.sleep(2.5)
        for _ in range(5):
            before = page.b.evaluate("performance.now()")
            seen = white_in_shot(page)
            after = page.b.evaluate("performance.now()")
            if seen:
                break
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            frames = recorded(page)["frames"]
            if any(f[3] for f in frames) and not frames[-1][3]:
                break
            time.sleep(0.25)
        frames = recorded(page)["frames"]
    shown = [f for f in frames if f[3]]
    if not shown:
        raise TestFailure("the replay label never showed")
    gone = next((f[0] for f in frames if f[0] > shown[0][0] and not f[3]), None)
    if gone is None:
        raise TestFailure(f"the replay label still shows {(frames[-1][0] - shown[0][0]) / 1000:.1f} s after it "
                          f"came, for a replay of {course.REPLAY_END / 1000:.1f} s")
    start = (shown[0][1], shown[0][2])
    moved = next((f[0] for f in frames if f[0] >= shown[0][0] and (f[1], f[2]) != start), None)
    if moved is None:
        raise TestFailure("the white ball never moved in the replay")
    try:
        length = course.check_length(moved, gone, course.replay_length(want), "the replay link")
    except course.CourseFailure as e:
        raise TestFailure(str(e)) from None
    print(f"  {length:.0f} ms from the first move to the end, recorded "
          f"{course.replay_length(want)} ms", flush=True)
    around = {(round(f[1]), round(f[2])) for f in frames if before - 50 <= f[0] <= after + 50}
    if seen is None:
        raise TestFailure("five screenshots while the replay played show no whole white ball")
    if seen not in around:
        raise TestFailure(f"a screenshot while the replay played shows the white ball at {seen}; the frames "
                          f"recorded meanwhile had it at {sorted(around)}")


if __name__ == "__main__":
    ps.main([check_break_rolls_at_the_games_speed, check_break_rolls_so_while_a_hint_is_worked_out,
             check_replay_plays_for_its_length], __doc__)
