#!/usr/bin/python3
"""A replay whose start holds as many lines as a replay file can (1 MiB of
random `line` records, about 39,000), played on the game's page in headless
Chromium: the page's long tasks (over 50 ms, as the browser reports them)
from the link on, and the replay's length on the wall clock against its
recorded 5,000 ms. Prints one line per round.

Usage: measure_lines.py WEB_DIR [--lines N] [--rounds R]
(WEB_DIR: a built page, e.g. build/web-build/web)
"""
import argparse
import json
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# The browser client the page tests use too.
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import browsers  # noqa: E402

REPLAY_MS = 5000


def replay_text(count, seed=1):
    rng = random.Random(seed)
    colours = ("ffffff", "ff0000", "00ff00", "ffff00", "0000ff")
    lines = "".join(f"line {rng.randrange(315)} {rng.randrange(464)} {rng.randrange(315)} {rng.randrange(464)} "
                    f"{rng.choice(colours)}\n" for _ in range(count))
    return f"dulmar-replay 1\nrules 1\n{lines}aim 0 160 440\nend {REPLAY_MS}\n"


def fragment(text):
    """A replay's text in a link's fragment, as the format defines it."""
    return text.rstrip("\n").replace(" ", ",").replace("\n", ";")


def wait(b, expression, timeout):
    end = time.monotonic() + timeout
    while not b.evaluate(expression):
        if time.monotonic() > end:
            raise SystemExit(f"never true in {timeout} s: {expression}")
        time.sleep(0.01)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("web_dir")
    parser.add_argument("--lines", type=int, default=39000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    text = replay_text(args.lines)
    print(f"{args.lines} start lines, {len(text)} bytes")
    with browsers.start("chromium", args.web_dir) as b:
        for r in range(1, args.rounds + 1):
            b.open(ready="window.dulmar.ready")
            b.evaluate("window.benchLong = []; new PerformanceObserver((l) => { for (const e of l.getEntries()) "
                       "benchLong.push(Math.round(e.duration)); }).observe({ type: 'longtask' }); 0")
            t0 = time.monotonic()
            b.evaluate(f"location.hash = {json.dumps(fragment(text))}; 0")
            wait(b, "window.dulmar.replaying()", 30)
            wait(b, "!window.dulmar.replaying()", 60)
            took = (time.monotonic() - t0) * 1000
            longs = json.loads(b.evaluate("JSON.stringify(benchLong)"))
            print(f"round {r}: replay of {REPLAY_MS} ms took {took:.0f} ms from the link; long tasks (ms) {longs}")


if __name__ == "__main__":
    main()
