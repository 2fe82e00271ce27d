#!/usr/bin/python3
"""A game's recording plays to the same end in the page, on the desktop and
in the driver (every dump field but "time"), both ways:

(a) a game played in the page with real input (key aims, a shot while the
    balls roll, ended by its game-end box) plays in `dulmar-sim --replay`
    and in the desktop window (`dulmar_replay_probe play FILE`) to the
    state the page had after the box;
(b) a game the desktop window recorded (`dulmar_replay_probe record OUT`,
    which prints its final state) plays to that state in the page, opened
    with the recording's link, and in the driver.

Usage: replay_cross_test.py WEB_DIR --sim DULMAR_SIM --probe DULMAR_REPLAY_PROBE [--browser chromium|firefox]
Skips (77) without the probe.
"""

import os
import subprocess
import sys
import tempfile

import page_support as ps
import replay_support as rs
from page_support import TestFailure


def take_probe():
    """The probe named after --probe, taken off the command line."""
    if "--probe" not in sys.argv[:-1]:
        ps.browsers.skip("no desktop replay probe (the target dulmar_replay_probe) was given with --probe")
    i = sys.argv.index("--probe")
    path = sys.argv[i + 1]
    del sys.argv[i:i + 2]
    if not os.access(path, os.X_OK):
        ps.browsers.skip(f"the desktop replay probe {path} was not built")
    return path


PROBE = take_probe()


def probe(*args):
    """The desktop's final state, as the probe prints it."""
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    p = subprocess.run([PROBE, *args], capture_output=True, text=True, timeout=300, env=env)
    if p.returncode != 0:
        raise TestFailure(f"{PROBE} {' '.join(args)} failed ({p.returncode}): {p.stderr.strip()}")
    try:
        return rs.dump_line(p.stdout)
    except (ValueError, IndexError):
        raise TestFailure(f"{PROBE} {' '.join(args)} printed no state: {p.stdout!r}") from None


def check_page_game_everywhere(page, sim):
    page.load()
    text, after_box = rs.play_to_the_box(page, sim)
    for record in ("aim ", "shot ", "box "):
        if f"\n{record}" not in text:
            raise TestFailure(f"the page's recording has no {record.strip()!r} record:\n{text}")
    with tempfile.NamedTemporaryFile("w", suffix=".dulmar") as f:
        f.write(text)
        f.flush()
        ps.expect_same_state(after_box, sim.replay(text), "the driver playing the page's game")
        ps.expect_same_state(after_box, probe("play", f.name), "the desktop playing the page's game",
                             than="desktop")


def check_desktop_game_everywhere(page, sim):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "desktop.dulmar")
        desktop = probe("record", path)
        with open(path) as f:
            text = f.read()
    ps.expect_same_state(sim.replay(text), desktop, "the driver playing the desktop's game", than="desktop")
    page.load()
    rs.open_link(page, f"{page.b.url()}#{rs.fragment(text)}")
    if not rs.replaying(page) and rs.message(page):
        raise TestFailure(f"the page refused the desktop's recording: {rs.message(page)}")
    ps.expect_same_state(rs.wait_replay_end(page, 300), desktop, "the page playing the desktop's game",
                         than="desktop")


if __name__ == "__main__":
    ps.main([check_page_game_everywhere, check_desktop_game_everywhere], __doc__)
