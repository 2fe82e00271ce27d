#!/usr/bin/python3
"""The page's Hint, as a player asks for it with H: from the rack and
during the break's roll, in headless Chromium, served and opened from the
file. Prints per round the time from the key to the aim mark at the hint,
the page's long tasks (over 50 ms, as the browser reports them) meanwhile,
and the frames the page made while it worked.

Usage: measure_hint.py WEB_DIR [--rounds R]
(WEB_DIR: a built page, e.g. build/web-build/web)
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# The browser client the page tests use too.
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import browsers  # noqa: E402

OBSERVE = ("window.benchLong = []; new PerformanceObserver((l) => { for (const e of l.getEntries()) "
           "benchLong.push(Math.round(e.duration)); }).observe({ type: 'longtask' });"
           # The browser's frames, and the longest time between two.
           "window.benchGap = 0; window.benchFrames = 0; let last = null;"
           "const tick = (t) => { if (last !== null) benchGap = Math.max(benchGap, t - last); last = t;"
           " benchFrames++; requestAnimationFrame(tick); }; requestAnimationFrame(tick); 0")


def one(b, during_roll):
    b.evaluate(OBSERVE)
    if during_roll:
        # The break by a double-click below the white ball, then H at once.
        x, y = b.evaluate("(() => { const r = document.querySelector('[data-name=\"PicBk\"]')"
                          ".getBoundingClientRect(); return [r.left + 2 + 160, r.top + 2 + 440]; })()")
        b.double_click(x, y)
        time.sleep(0.2)
    b.evaluate("benchFrames = 0; benchGap = 0; 0")
    start = time.monotonic()
    b.key("h")
    while not b.evaluate("!window.dulmar.hinting()"):
        time.sleep(0.002)
    took = (time.monotonic() - start) * 1000
    frames, gap, long = b.evaluate("[benchFrames, Math.round(benchGap), benchLong]")
    return took, frames, gap, long


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("web_dir")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    with browsers.start("chromium", args.web_dir) as b:
        for from_file in (False, True):
            for during_roll in (False, True):
                for r in range(1, args.rounds + 1):
                    b.open(ready="window.dulmar.ready", from_file=from_file)
                    took, frames, gap, long = one(b, during_roll)
                    print(f"{'file' if from_file else 'served'}, {'during the break' if during_roll else 'rack'}, "
                          f"round {r}: {took:.0f} ms from H to the hint, {frames} frames meanwhile, the longest "
                          f"{gap} ms apart, long tasks {long}")


if __name__ == "__main__":
    main()
