#!/usr/bin/python3
"""The Dulmar page under unusual input, each with no console error and the
game going on: double-clicks off the table, a window resized and zoomed
during a rally, the tab hidden for ten seconds during a rally, ten
double-clicks in a second, a double tap on a touch screen, and a
performance.now() that goes wrong during a rally.

Usage: page_input_test.py WEB_DIR [--sim DULMAR_SIM]
"""

import time

import page_support as ps
from page_support import TestFailure

BELOW_WHITE = (160, 430)
# Down and to the left of the white ball: a rally of 3.4 s that pots a ball.
LONG_RALLY = (120, 440)
HIDDEN_SECONDS = 10


def shoot(page, x, y):
    page.b.double_click(*page.at_table(x, y))
    page.wait(lambda: page.state()["ShotCount"] > 0, "the double-click to shoot", 2)


def check_double_clicks_off_the_table(page, sim):
    page.load()
    before = page.state()
    for where, (x, y) in (("the side panel", page.at_client(400, 150)),
                          ("the client's black background", page.at_client(340, 470)),
                          ("outside the window", (1000, 740))):
        page.b.double_click(x, y)
        time.sleep(0.1)
        ps.expect_same_state(page.state(), before, f"after a double-click on {where}", than="before")
    # The game goes on: a double-click on the table still shoots.
    shoot(page, *BELOW_WHITE)


def check_resize_and_zoom_during_rally(page, sim):
    """The window shrinks, then shows 2, 1.5 and again 2 device pixels a
    CSS pixel while the balls roll: the rally ends as dulmar-sim's, and the
    table is drawn at the last scale's resolution."""
    want, _ = sim.shot(*LONG_RALLY)
    page.load()
    shoot(page, *LONG_RALLY)
    # A hand that resizes the window has left the table first.
    page.b.move(1000, 740)
    for width, height, scale in ((800, 600, 1), (1024, 768, 2), (1024, 768, 1.5), (1024, 768, 2)):
        time.sleep(0.3)
        page.viewport(width, height, scale)
        page.table_on_device_pixels(f"in a window of {width} x {height} at scale {scale}")
    if not ps.rolling(page.state()):
        raise TestFailure("the balls stood still at the last zoom, before this shot's rally ends")
    end = page.wait_rest()
    ps.expect_same_state(end, want, "after the rally")
    # The picture follows the state, at 2 x 2 device pixels a table pixel:
    # rail, cloth and frame where no ball lies, and each ball that stopped
    # at a whole-pixel place in its colour, with a round edge.
    shot = page.shot(client_only=True)
    rows = ps.table_rows()
    colour = {name: rgb for name, _, _, rgb in rows}
    balls = [(n, b) for n, b in enumerate(end["balls"], 1) if b["Visible"]]
    bad = []
    for name, x, y, rgb in rows:
        under = any(b["Left"] - 1 <= x <= b["Left"] + ps.BALL and b["Top"] - 1 <= y <= b["Top"] + ps.BALL
                    for _, b in balls)
        if not name.startswith("ball-") and not under and shot.block(x, y) != {rgb}:
            bad.append(f"{name} at table ({x}, {y}) is {sorted(shot.block(x, y))}, wanted {rgb}")
    whole = [(n, int(b["Left"]), int(b["Top"])) for n, b in balls
             if b["Left"] == int(b["Left"]) and b["Top"] == int(b["Top"])]
    if not whole:
        raise TestFailure("no ball stopped at a whole-pixel place: pick another shot for this test")
    for n, left, top in whole:
        if shot.block(left + 8, top + 8) != {colour[f"ball-{n}"]}:
            bad.append(f"ball {n} at ({left}, {top}): its centre is {sorted(shot.block(left + 8, top + 8))}, "
                       f"wanted {colour[f'ball-{n}']}")
        if shot.split(left, top) < 16:
            bad.append(f"ball {n} at ({left}, {top}) is drawn in 2 x 2 blocks: not at device resolution")
    if bad:
        raise TestFailure("after resizing and zooming:\n    " + "\n    ".join(bad))


def visibility(page):
    return page.b.evaluate("document.visibilityState")


def check_hidden_tab_during_rally(page, sim):
    """A second tab brought to the front hides the page as a real tab
    switch does: visibilitychange, and no animation frames. (In headless
    Chromium, Emulation.setFocusEmulationEnabled keeps a page behind
    another tab visible and animating; Page.setWebLifecycleState frozen
    stops the frames, but 'active' leaves the page hidden for good.)
    Hidden, the page paints nothing and the game stands still; back in
    front, it catches up at most 100 ms and the rally ends as dulmar-sim's."""
    want, _ = sim.shot(*LONG_RALLY)
    page.load()
    shoot(page, *LONG_RALLY)
    time.sleep(0.6)
    b = page.b
    w0 = time.monotonic()
    # The state as a frame left it: the game's time is the frame's, where a
    # state read between frames is up to a frame old, and a frame of a busy
    # browser can be 100 ms and more.
    before = page.after_frames(1)
    other = b.new_tab()
    try:
        b.activate(other)
        page.wait(lambda: visibility(page) == "hidden", "the page to be hidden behind a second tab", 3)
        w1 = time.monotonic()
        hidden, frames = page.state(), b.evaluate("window.dulmar.frames")
        time.sleep(HIDDEN_SECONDS)
        still, frames_after = page.state(), b.evaluate("window.dulmar.frames")
        b.activate()
        w2 = time.monotonic()
        page.wait(lambda: visibility(page) == "visible", "the page to show again", 3)
        back = page.after_frames(2)
        w3 = time.monotonic()
    finally:
        b.close_tab(other)
    if not ps.rolling(before):
        raise TestFailure("the rally ended before the page was hidden: the shot is too short for this test")
    ps.expect_same_state(still, hidden, f"after {HIDDEN_SECONDS} s hidden (the game moved while hidden)",
                          than="before")
    if frames_after != frames:
        raise TestFailure(f"the hidden page painted {frames_after - frames} frames")
    # Game time may run with the wall clock only while the page shows, plus
    # the 100 ms of catch-up (5 ticks a ball), counted from the next tick
    # due (up to 20 ms on), plus a frame, which a busy browser (Firefox under
    # a full test run) gives 100 ms and more. A page that caught up the
    # hidden time would gain 10 s.
    shown_ms = ((w1 - w0) + (w3 - w2)) * 1000
    gained = back["time"] - before["time"]
    print(f"  hidden {HIDDEN_SECONDS} s: the game clock gained {gained} ms "
          f"in {shown_ms:.0f} ms shown around it")
    if gained > shown_ms + 100 + 20 + 100:
        raise TestFailure(f"the game clock gained {gained} ms over the hidden {HIDDEN_SECONDS} s, but the "
                          f"page showed only {shown_ms:.0f} ms of it: more than 100 ms caught up")
    if not ps.rolling(back):
        raise TestFailure("the rally had ended by the time the page showed again")
    ps.expect_same_state(page.wait_rest(), want, "after the rally")


def check_ten_double_clicks_in_a_second(page, sim, attempts=3):
    # Shots that land while the balls roll fall where real time puts them:
    # now and then they sink the white ball, and the game-end box takes the
    # clicks that follow. That game is played again, up to three in all.
    for attempt in range(attempts):
        page.load()
        at = page.at_table(*BELOW_WHITE)
        t0 = time.monotonic()
        for _ in range(10):
            page.b.double_click(*at)
            time.sleep(0.08)
        took = time.monotonic() - t0
        end = page.wait_rest()
        if page.dialog_open("endBox") and page.value("endText") == "Please try again!" and attempt < attempts - 1:
            print(f"  game {attempt + 1}: the white ball was sunk; again")
            continue
        break
    shots = page.value("Text1")
    if end["ShotCount"] != 10 or shots != "Shots : 10":
        raise TestFailure(f"ten double-clicks in {took:.2f} s: ShotCount {end['ShotCount']}, the counter "
                          f"shows {shots!r}")
    if page.dialog_open("endBox"):
        raise TestFailure(f"the game ended: {page.value('endText')!r} ({attempts} games)")
    for n, b in enumerate(end["balls"], 1):
        if b["Visible"] and not (0 <= b["Left"] <= ps.TABLE_W - ps.BALL and 0 <= b["Top"] <= ps.TABLE_H - ps.BALL):
            raise TestFailure(f"ball {n} ended off the table at ({b['Left']}, {b['Top']})")


def check_double_tap(page, sim):
    want, _ = sim.shot(*BELOW_WHITE)
    page.load()
    at = page.at_table(*BELOW_WHITE)
    page.b.tap(*at)
    time.sleep(0.05)
    page.b.tap(*at)
    page.wait(lambda: page.state()["ShotCount"] > 0, "the double tap to shoot", 2)
    ps.expect_same_state(page.wait_rest(), want, "after the double tap")


# Before the page's scripts: performance.now() as window.testClock says,
# a function of the real time, while it is set.
CLOCK = """(() => {
  const real = performance.now.bind(performance);
  window.testClock = null;
  performance.now = () => (window.testClock ? window.testClock(real()) : real());
})();"""
# What the page's clock may read (JavaScript functions of the real time t).
BAD_TIMES = ["() => NaN", "() => Infinity", "() => -Infinity", "() => 1e300", "(t) => t + 1e15",
             "() => -1e300", "() => 9007199254740993", "(t) => t - 1e6"]


def check_time_from_outside(page, sim):
    """performance.now() reads NaN, infinities, 1e300, a jump of 1e15 ms and
    times far back, each for 0.2 s, during a rally: the game holds still or
    goes on, never breaks. The rally ends as dulmar-sim's, and the next
    shot plays."""
    want, _ = sim.shot(*LONG_RALLY)
    with page.injected(CLOCK):
        page.load()
        shoot(page, *LONG_RALLY)
        time.sleep(0.3)
        for clock in BAD_TIMES:
            page.b.evaluate(f"window.testClock = {clock}")
            time.sleep(0.2)
        page.b.evaluate("window.testClock = null")
        if not ps.rolling(page.state()):
            raise TestFailure("the rally had ended before the clock came back: the shot is too short for this test")
        ps.expect_same_state(page.wait_rest(), want, "after a rally under a clock gone wrong")
        before = page.state()["balls"][0]
        page.b.double_click(*page.at_table(*BELOW_WHITE))
        page.wait(lambda: page.state()["balls"][0] != before, "the next shot to move the white ball", 2)
        if page.state()["ShotCount"] != 2:
            raise TestFailure(f"the next shot counts {page.state()['ShotCount']}, not 2")


if __name__ == "__main__":
    ps.main([check_double_clicks_off_the_table, check_resize_and_zoom_during_rally, check_hidden_tab_during_rally,
             check_ten_double_clicks_in_a_second, check_double_tap, check_time_from_outside], __doc__)
