"""What the Dulmar page tests share: the page in a browser at a known size,
table pixels to screen pixels, the headless driver to say what a shot must
end in, and a runner that gives every check a freshly loaded page and
fails it on anything the page logs.

Usage of a test file: page_X_test.py WEB_DIR [--sim DULMAR_SIM] [--browser chromium|firefox]
WEB_DIR is the built page folder; DULMAR_SIM the headless driver (native,
or dulmar-sim.js run with node), by default WEB_DIR/../dulmar-sim.js. Every
check runs in either browser through the one client in
tests/support/browsers.py, but for those marked chromium_only: they need
what only Chromium's own protocol reaches, or input that headless Firefox
does not act on.
"""

import argparse
import contextlib
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import browsers  # noqa: E402
from browsers import TestFailure  # noqa: E402

TABLE_PIXELS = os.path.join(HERE, "..", "shell", "table_pixels.txt")

BLACK, MAROON = (0, 0, 0), (128, 0, 0)
TABLE_W, TABLE_H = 315, 464
BALL = 17  # a ball's square, from its Left and Top


def table_rows(window=False):
    """The shared rows: [(name, x, y, (r, g, b))], in table pixels, or with
    window=True the window's rows, in pixels of the window and its menu bar."""
    rows = []
    with open(TABLE_PIXELS) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, x, y, rgb = line.split()
                if name.startswith("window-") == window:
                    rows.append((name, int(x), int(y), tuple(int(c) for c in rgb.split(","))))
    return rows


# --- The headless driver.


class Sim:
    def __init__(self, command):
        self.command = command

    def run(self, script):
        """The driver's output lines, parsed."""
        p = subprocess.run(self.command, input=script, capture_output=True, text=True, timeout=60)
        if p.returncode != 0:
            raise TestFailure(f"{' '.join(self.command)} failed ({p.returncode}): {p.stderr.strip()}")
        return [json.loads(line) for line in p.stdout.splitlines() if line.strip()]

    def version(self):
        """The version the driver prints: the project's."""
        p = subprocess.run([*self.command, "--version"], capture_output=True, text=True, timeout=60)
        return p.stdout.split()[-1]

    def replay(self, text):
        """The final state of a recording played by `dulmar-sim --replay`."""
        with tempfile.NamedTemporaryFile("wb", suffix=".dulmar") as f:
            f.write(text.encode() if isinstance(text, str) else text)
            f.flush()
            p = subprocess.run([*self.command, "--replay", f.name], capture_output=True, text=True, timeout=60)
        if p.returncode != 0:
            raise TestFailure(f"{' '.join(self.command)} --replay failed ({p.returncode}): {p.stderr.strip()}")
        return json.loads(p.stdout)

    def shot(self, x, y, ms=20000):
        """The state after a double-click with the pointer at table (x, y)
        and ms of play, and the game-end boxes on the way."""
        out = self.run(f"mouse {x} {y}\ndblclick\nrun {ms}\ndump\n")
        return out[-1], [o for o in out[:-1] if "message" in o]


def find_sim(args):
    path = args.sim or os.path.join(os.path.dirname(os.path.abspath(args.web_dir)), "dulmar-sim.js")
    if path.endswith(".js"):
        node = shutil.which("node") or shutil.which("nodejs")
        if not node:
            browsers.skip(f"no node to run {path}")
        if not os.path.isfile(path):
            browsers.skip(f"no headless driver at {path}")
        return Sim([node, path])
    if not os.access(path, os.X_OK):
        browsers.skip(f"no headless driver at {path}")
    return Sim([path])


# --- States.


def state_diff(got, want, ignore=("time",), than="driver"):
    """Readable differences between two dumps, at most a few lines."""
    lines = []
    for k in want:
        if k in ignore:
            continue
        if k == "balls" and k in got and len(got[k]) == len(want[k]):
            for n, (g, w) in enumerate(zip(got[k], want[k]), 1):
                for field in w:
                    if g.get(field) != w[field]:
                        lines.append(f"ball {n} {field}: page {g.get(field)}, {than} {w[field]}")
        elif got.get(k) != want[k]:
            lines.append(f"{k}: page {json.dumps(got.get(k))}, {than} {json.dumps(want[k])}")
    return lines


def expect_same_state(got, want, what, ignore=("time",), than="driver"):
    """Fails unless the page's state got equals want: dulmar-sim's (than
    "driver"), or the page's own at an earlier moment (than "before")."""
    diff = state_diff(got, want, ignore, than)
    if diff:
        other = {"driver": "dulmar-sim's", "before": "the state before"}.get(than, f"the {than}'s")
        raise TestFailure(f"{what}: the page's state differs from {other}:\n    " + "\n    ".join(diff[:12]))


def rolling(state):
    """A ball on the table moves, as the rules' Game::atRest has it: two
    balls hidden in one pocket may wake each other for ever."""
    return any(b["Visible"] and b["Timer"] and b["Interval"] > 0 for b in state["balls"])


# --- The page.


class Shot:
    """A screenshot read in CSS pixels of the viewport, or of the table."""

    def __init__(self, image, scale, corner, client):
        self.image, self.scale, self.corner, self.client = image, scale, corner, client

    def at(self, x, y, i=0, j=0):
        """Device pixel (i, j) of the CSS pixel at viewport (x, y), on a page
        that keeps the table on whole device pixels (Page.table_on_device_pixels)."""
        s = self.scale
        return self.image.pixel(round(s * x) - round(s * self.corner[0]) + i,
                                round(s * y) - round(s * self.corner[1]) + j)

    def in_client(self, x, y, i=0, j=0):
        return self.at(self.client[0] + x, self.client[1] + y, i, j)

    def in_table(self, x, y, i=0, j=0):
        return self.in_client(10 + x, 10 + y, i, j)

    def block(self, x, y):
        """The colours of table pixel (x, y)'s device pixels at scale 2."""
        return {self.in_table(x, y, i, j) for i in (0, 1) for j in (0, 1)}

    def split(self, left, top):
        """At scale 2: how many table pixels of the ball square at (left,
        top) hold more than one colour. A ball drawn at device resolution
        splits those along its round edge; a picture made at scale 1 and
        blown up splits none."""
        return sum(len(self.block(x, y)) > 1
                   for y in range(top, top + BALL) for x in range(left, left + BALL))


def chromium_only(why):
    """Marks a check that only Chromium can run: in another browser the
    runner passes it by, saying why."""
    def mark(check):
        check.chromium_only = why
        return check
    return mark


class Page:
    """The page in a browser, with Dulmar's names for its parts."""

    def __init__(self, browser):
        self.b = browser
        self.scale = 1

    def load(self, scale=1, width=browsers.WINDOW_WIDTH, height=browsers.WINDOW_HEIGHT, ready="window.dulmar.ready"):
        self.b.front()
        self.viewport(width, height, scale)
        self.b.open(ready=ready)

    def viewport(self, width, height, scale):
        """A window of width x height CSS pixels at scale device pixels each."""
        self.scale, self.width, self.height = scale, width, height
        self.b.viewport(width, height, scale)

    def state(self):
        """The game as dulmar-sim's dump shows it."""
        return json.loads(self.b.evaluate("window.dulmar.state()"))

    def client(self):
        """The client area's top-left corner in CSS pixels of the viewport."""
        left, top, _, _ = self.b.rect('[data-name="client"]')
        return left, top

    def shot(self, client_only=False):
        """A screenshot of the viewport, or of just the client area."""
        client = self.client()
        if client_only:
            corner = (math.floor(client[0]), math.floor(client[1]))
            image = self.b.screenshot(clip=(*corner, 485, 487))
        else:
            corner = (0, 0)
            image = self.b.screenshot()
        return Shot(image, self.scale, corner, client)

    def table_on_device_pixels(self, what, timeout=1):
        """Fails unless the table's canvas starts on a whole device pixel,
        where its picture is copied to the screen without resampling. The
        page may take a frame to place it after a resize."""
        def whole():
            left, top, _, _ = self.b.rect('[data-name="PicBk"] canvas')
            return all(abs(v * self.scale - round(v * self.scale)) < 1e-3 for v in (left, top))

        if not whole():
            try:
                self.wait(whole, "", timeout)
            except TestFailure:
                left, top, _, _ = self.b.rect('[data-name="PicBk"] canvas')
                raise TestFailure(f"{what}: the table's canvas starts at ({left}, {top}) CSS pixels, between "
                                  f"device pixels at scale {self.scale}, where the browser may resample "
                                  "its picture") from None

    def at_table(self, x, y):
        """Viewport CSS coordinates of table pixel (x, y)."""
        left, top = self.client()
        return left + 10 + x, top + 10 + y

    def at_client(self, x, y):
        left, top = self.client()
        return left + x, top + y

    def centre(self, selector):
        left, top, w, h = self.b.rect(selector)
        return left + w / 2, top + h / 2

    def dialog_open(self, name):
        return self.b.evaluate(f"!!document.querySelector('dialog[data-name=\"{name}\"]')?.open")

    def value(self, name):
        """What a counter box or label shows."""
        v = self.b.evaluate(f"(() => {{ const e = document.querySelector('[data-name=\"{name}\"]');"
                            " return e ? ('value' in e ? e.value : e.textContent) : null; })()")
        if v is None:
            raise TestFailure(f"the page has no [data-name=\"{name}\"]")
        return v

    def wait(self, predicate, what, timeout=10, poll=0.05):
        deadline = time.monotonic() + timeout
        while True:
            got = predicate()
            if got:
                return got
            if time.monotonic() > deadline:
                raise TestFailure(f"waited {timeout} s for {what}")
            time.sleep(poll)

    def wait_rest(self, timeout=30):
        """Waits until no ball rolls (or a game-end box holds the game); the state then."""
        def rest():
            s = self.state()
            held = self.b.evaluate("[...document.querySelectorAll('dialog')].some(d => d.open)")
            return s if held or not rolling(s) else None

        return self.wait(rest, "the balls to come to rest", timeout, 0.1)

    @contextlib.contextmanager
    def injected(self, source):
        """Runs source in every page loaded meanwhile, before the page's own scripts."""
        script = self.b.preload(source)
        try:
            yield
        finally:
            self.b.unpreload(script)

    def after_frames(self, n=2):
        """The state once the page has had n more animation frames, and
        more while a whole drawing of the lines goes on."""
        chain = "done()"
        for _ in range(n):
            chain = f"requestAnimationFrame(() => {chain})"
        script = ("new Promise(r => { const done = () => window.dulmar.drawing ? requestAnimationFrame(done) : "
                  f"r(window.dulmar.state()); {chain}; }})")
        return json.loads(self.b.evaluate(script, await_promise=True))


# --- The runner.


def main(checks, doc=None):
    parser = argparse.ArgumentParser(description=doc)
    parser.add_argument("web_dir")
    parser.add_argument("--sim", help="the headless driver: dulmar-sim, or dulmar-sim.js for node")
    parser.add_argument("--browser", choices=("chromium", "firefox"), default="chromium")
    parser.add_argument("-k", dest="only", help="run only the checks whose name contains this")
    args = parser.parse_args()
    browsers.need(args.browser, args.web_dir)
    sim = find_sim(args)

    failed = []
    started = time.monotonic()
    try:
        browser = browsers.start(args.browser, args.web_dir)
    except TestFailure as e:
        print(f"FAIL: starting {args.browser}: {e}", flush=True)
        sys.exit(1)
    with browser:
        page = Page(browser)
        for check in checks:
            name = check.__name__
            if args.only and args.only not in name:
                continue
            if args.browser != "chromium" and getattr(check, "chromium_only", None):
                print(f"not in {args.browser}: {name}: {check.chromium_only}", flush=True)
                continue
            t0 = time.monotonic()
            since = browser.mark()
            try:
                check(page, sim)
                failure = None
            except TestFailure as e:
                failure = str(e)
            except Exception:
                failure = f"the test itself broke:\n{traceback.format_exc()}"
            problems = browser.problems(since)
            if problems:
                failure = (failure + "\n  and " if failure else "") + "the page reported:\n    " + \
                    "\n    ".join(problems[:20])
            if failure:
                failed.append(name)
                print(f"FAIL: {name}: {failure}", flush=True)
            else:
                print(f"ok: {name} ({time.monotonic() - t0:.1f} s)", flush=True)
    print(f"{len(failed)} of the checks failed" if failed else "all checks passed",
          f"in {time.monotonic() - started:.1f} s", flush=True)
    sys.exit(1 if failed else 0)
