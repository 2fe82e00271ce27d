#!/usr/bin/python3
"""What a frame of ten moving balls costs the browser, drawn six ways,
against the floor page:

  bench/web/measure_frames.py [--rounds N] [--quiet-wait SECONDS] [--ways main,animate,...]

One headless Chromium after another on bench/web/floor.html and on
bench/web/frames/frames.html drawing each way (main: on the main thread in
animation frames, as the game's page draws; offscreen: the same on an
OffscreenCanvas; worker: clock and drawing in a worker; timer: the clock on
the main thread woken every 16 ms, the drawing in a worker; relay: the
worker's animation frames ask the main thread for the places; animate:
each ball its own layer, moved by animations that the compositor runs,
worked out two seconds ahead), in turn,
with the CPU of Chromium's whole process tree over 5 s as measure_web.py
takes it. Prints every run and, for each page, the median CPU by process
and the median of its per-round ratios to the floor. The pages run no
game: they show what the browser's own frame costs, which bounds what the
game's page can save by drawing less.
"""

import argparse
import os
import shutil
import statistics
import tempfile

import measure_web as mw

HERE = os.path.dirname(os.path.abspath(__file__))
WAYS = ("main", "offscreen", "worker", "timer", "relay", "animate")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--quiet-wait", type=float, default=300)
    ap.add_argument("--ways", default=",".join(WAYS), help="comma-separated ways to draw (default: all)")
    args = ap.parse_args()
    PAGES = ["floor.html"] + [f"frames.html?draw={how}" for how in args.ways.split(",")]
    mw.QUIET_WAIT_S[0] = args.quiet_wait
    folder = tempfile.mkdtemp(prefix="dulmar-frames-")
    try:
        shutil.copytree(os.path.join(HERE, "frames"), folder, dirs_exist_ok=True)
        shutil.copy(os.path.join(HERE, "floor.html"), folder)
        server = mw.serve(folder)
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        # Each page is shaped like the floor (window.firstFrame, window.ticks).
        for page in PAGES:
            mw.run_page("floor", base + page)
        runs = {page: [] for page in PAGES}
        for r in range(1, args.rounds + 1):
            for page in PAGES:
                mw.wait_quiet()
                res = mw.run_page("floor", base + page)
                runs[page].append(res)
                kinds = " ".join(f"{k}={v:.2f}" for k, v in res["kinds_pct"].items() if v >= 0.05)
                print(f"round {r} {page:26} cpu {res['cpu_pct']:6.2f}% others {res['others_pct']:4.1f}% [{kinds}]",
                      flush=True)
        server.shutdown()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    med = statistics.median
    print()
    for page in PAGES:
        cpu = med(x["cpu_pct"] for x in runs[page])
        ratio = med(x["cpu_pct"] / f["cpu_pct"] for x, f in zip(runs[page], runs["floor.html"]))
        kinds = sorted({k for x in runs[page] for k in x["kinds_pct"]})
        by = ", ".join(f"{k} {med(x['kinds_pct'].get(k, 0) for x in runs[page]):.2f}" for k in kinds
                       if med(x['kinds_pct'].get(k, 0) for x in runs[page]) >= 0.05)
        print(f"{page:26} cpu {cpu:6.2f}% ratio to the floor {ratio:.3f}  ({by})")


if __name__ == "__main__":
    main()
