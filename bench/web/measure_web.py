#!/usr/bin/python3
"""The game's web page against the browser's floor, and the rules in
WebAssembly against the native build:

  bench/web/measure_web.py [--rounds N] [--web BUILD_WEB] [--native ENGINE_BENCH]
                           [--only roll,load,size,engine] [--quiet-wait SECONDS]

Builds nothing. BUILD_WEB (default build-web) must hold the built page
(web/index.html and its files), the benchmark's build of its module
(bench/web/page/dulmar.js, with the calls roll.js needs) and
bench/web/engine_wasm.js; ENGINE_BENCH
(default build-rel/bench/engine_bench) is the native benchmark.

- roll: one headless Chromium after another on a fresh profile, alternately
  bench/web/floor.html (ten circles, ten 20 ms interval timers) and the
  game's page with bench/web/roll.js keeping its ten balls rolling (a
  double-click twice a second whose shot kicks every ball; the page runs
  the game on its own path); the CPU
  time (utime + stime from /proc/PID/stat) of Chromium's whole process tree
  over 5 s from 1.5 s after the balls start. Prints every round and the
  median of the per-round ratios dulmar / floor.
- load: navigation start to the first frame with the rack drawn (the game's
  page shows a picture of the table as the game starts until its script
  draws; that picture's paint is timed by its element timing), and to the
  game's own first frame, when it answers input; in the same runs. The
  floor's first frame is its first contentful paint (its canvas); the
  moment its script has drawn is printed too, as is the paint of a page
  that holds nothing but the rack's picture (rack.html, loaded once a round).
- size: every file of BUILD_WEB/web compressed by gzip -9, summed.
- engine: the rules' loops (bench/web/engine_wasm.cpp) in Chromium and in
  Node beside the native engine_bench.

Each page is served from 127.0.0.1 by a server of this script's own; the
game's page is a copy of BUILD_WEB/web in a temporary folder, with the
benchmark's dulmar.js in place of the shipped one. Before each
run the script waits until the machine has been quiet for a second (at most
5 minutes), and every round shows what else ran during its window
("others", this script included), so that a disturbed round can be seen.
"""

import argparse
import functools
import http.server
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# The browser client the page tests use too.
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import browsers  # noqa: E402
CLK_TCK = os.sysconf("SC_CLK_TCK")

SETTLE_S = 1.5  # from the balls' start to the measuring window
QUIET_PCT = 5  # % of a core that others may take in a round called quiet
WINDOW_S = 5.0


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    """A static server on 127.0.0.1 for DIRECTORY in a thread; its port."""
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_ns_by_process():
    """{pid: run time in ns} of every process of the machine."""
    out = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            out[int(name)] = browsers.schedstat_ns(int(name))
    return out


def others_ms(before, after, excluded):
    """Run time, in ms, of the processes not in EXCLUDED between two
    readings; a process started in between counts whole."""
    return sum(ns - before.get(pid, 0) for pid, ns in after.items() if pid not in excluded) / 1e6


def machine_busy_ticks():
    """Busy clock ticks of the whole machine, all cores, from /proc/stat."""
    with open("/proc/stat") as f:
        v = [int(x) for x in f.readline().split()[1:]]
    return v[0] + v[1] + v[2] + v[5] + v[6] + v[7]  # less idle and iowait


# How long each run waits for a quiet machine (--quiet-wait): on a machine
# shared with others' builds, quiet may never come.
QUIET_WAIT_S = [300]


def wait_quiet(limit_pct=10, longest_s=None):
    """Waits until the machine, where others may be working, has been less
    than LIMIT_PCT busy (of one core) over one second; says when it gave up."""
    deadline = time.monotonic() + (QUIET_WAIT_S[0] if longest_s is None else longest_s)
    while True:
        a = machine_busy_ticks()
        time.sleep(1)
        busy = 100 * (machine_busy_ticks() - a) / CLK_TCK
        if busy < limit_pct:
            return
        if time.monotonic() > deadline:
            print(f"the machine stayed busy ({busy:.0f}% of a core): measuring anyway", flush=True)
            return


def kinds(before, after):
    """CPU ms over the window by Chromium process kind."""
    out = {}
    for pid, (ticks, ns) in after.items():
        t0, n0 = before.get(pid, (0, 0))
        kind = browsers.process_kind(pid)
        out[kind] = out.get(kind, 0) + (ns - n0) / 1e6
    return out


FCP = "(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime"
# The paint of the element marked elementtiming="rack", by its element timing.
RACK_TIMING = """
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) if (e.identifier === "rack") window.benchFirstFrame = e.renderTime || e.loadTime;
}).observe({ type: "element", buffered: true });
"""


def bare_page(page_copy):
    """Writes rack.html into PAGE_COPY: the floor page with the game's
    picture of the rack (the one for scale 1, from index.html) in place of
    its canvas, and nothing else. How soon a page can show that picture at
    all on this machine, against which the game's page is measured too."""
    with open(os.path.join(page_copy, "index.html")) as f:
        match = re.search(r'url\("(data:image/png;base64,[A-Za-z0-9+/=]+)"\) 1x', f.read())
    if not match:
        sys.exit("index.html holds no picture of the rack for scale 1")
    with open(os.path.join(page_copy, "rack.html"), "w") as f:
        f.write('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>rack</title>\n'
                "<style>body { margin: 0; background: #000; } img { display: block; margin: 10px; }</style>\n"
                f'</head>\n<body>\n<img elementtiming="rack" width="315" height="464" alt="" src="{match.group(1)}">\n'
                "</body>\n</html>\n")


def run_bare(url):
    """One Chromium on the bare page: the picture's paint, ms."""
    with browsers.Chromium(domains=("Page",)) as c:
        c.send("Page.addScriptToEvaluateOnNewDocument", {"source": RACK_TIMING})
        c.send("Page.navigate", {"url": url})
        return c.wait_for("window.benchFirstFrame")


def run_page(name, url, script=None):
    """One Chromium on URL: load figure and CPU over the rolling window."""
    with browsers.Chromium(domains=("Page",)) as c:
        if script:
            c.send("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        c.send("Page.navigate", {"url": url})
        if name == "floor":
            # Its script stamps the moment it has drawn; the frame that
            # shows it comes later: its first contentful paint, since the
            # canvas is all it shows.
            stamp = c.wait_for("window.firstFrame")
            first = c.wait_for(FCP)
            c.wait_for("window.ticks.every(t => t > 0)")
            started = stamp
            ticks_expr = "window.ticks.slice()"
            frames_expr = "0"
        else:
            stamp = None
            c.wait_for("window.benchFirstFrame")
            started = c.wait_for("window.benchRolling")
            # Read again now that the page has drawn: the rack's paint is
            # reported after it, and may come before the page's own frame.
            first = c.evaluate("window.benchFirstFrame")
            ticks_expr = "window.benchTicks.slice()"
            frames_expr = "window.dulmar.frames"
        now = c.evaluate("performance.now()")
        time.sleep(max(0.0, SETTLE_S - (now - started) / 1000))

        t0 = time.monotonic()
        all0 = run_ns_by_process()
        ticks0, ns0, per0 = c.cpu()
        k0 = c.evaluate(ticks_expr)
        f0 = c.evaluate(frames_expr)
        h0 = c.evaluate("window.benchHarnessMs || 0")
        time.sleep(WINDOW_S)
        k1 = c.evaluate(ticks_expr)
        f1 = c.evaluate(frames_expr)
        h1 = c.evaluate("window.benchHarnessMs || 0")
        ticks1, ns1, per1 = c.cpu()
        all1 = run_ns_by_process()
        t1 = time.monotonic()
        wall = t1 - t0
        fcp = c.evaluate(FCP)
        return {
            "first_frame_ms": first,
            "stamp_ms": stamp,
            # When the game answers input: its own first frame drawn.
            "ready_ms": first if name == "floor" else c.evaluate("window.benchReady"),
            "fcp_ms": fcp,
            "cpu_pct": 100 * (ticks1 - ticks0) / CLK_TCK / wall,
            "cpu_pct_ns": 100 * (ns1 - ns0) / 1e9 / wall,
            "ticks_min": min(b - a for a, b in zip(k0, k1)) * WINDOW_S / wall,
            "frames_per_s": (f1 - f0) / wall,
            "harness_pct": 100 * (h1 - h0) / 1000 / wall,
            # Everything else this machine ran meanwhile, this script included.
            "others_pct": 100 * others_ms(all0, all1, set(per0) | set(per1)) / 1000 / wall,
            "kinds_pct": {k: 100 * v / 1000 / wall
                          for k, v in sorted(kinds(per0, per1).items())},
        }


def bench_page(web, prefix):
    """A temporary copy of the built page with the benchmark's module in
    place of the shipped one; the caller removes it."""
    module = os.path.join(web, "bench", "web", "page", "dulmar.js")
    if not os.path.isfile(module):
        sys.exit(f"no {module}: build the web preset with the benchmarks")
    page_copy = tempfile.mkdtemp(prefix=prefix)
    shutil.copytree(os.path.join(web, "web"), page_copy, dirs_exist_ok=True)
    shutil.copy(module, os.path.join(page_copy, "dulmar.js"))
    return page_copy


def measure_roll(web, rounds):
    page_copy = bench_page(web, "dulmar-bench-page-")
    shutil.copy(os.path.join(HERE, "floor.html"), page_copy)
    bare_page(page_copy)
    with open(os.path.join(HERE, "roll.js")) as f:
        roll = f.read()
    server = serve(page_copy)
    base = f"http://127.0.0.1:{server.server_address[1]}"
    results = {"floor": [], "dulmar": []}
    bare = []
    try:
        # One start of each first: the disk cache of this machine warm for both.
        run_page("floor", base + "/floor.html")
        run_page("dulmar", base + "/index.html", roll)
        for r in range(1, rounds + 1):
            for name in ("floor", "dulmar"):
                wait_quiet()
                res = (run_page("floor", base + "/floor.html") if name == "floor"
                       else run_page("dulmar", base + "/index.html", roll))
                results[name].append(res)
                kinds_text = " ".join(f"{k}={v:.2f}" for k, v in res["kinds_pct"].items())
                print(f"round {r} {name:6} cpu {res['cpu_pct']:6.2f}% "
                      f"(schedstat {res['cpu_pct_ns']:6.2f}%) first frame {res['first_frame_ms']:7.1f} ms ready {res['ready_ms']:7.1f} ms "
                      f"fcp {res['fcp_ms'] or 0:7.1f} ms ticks_min {res['ticks_min']:5.0f} "
                      f"frames/s {res['frames_per_s']:5.1f} harness {res['harness_pct']:.3f}% "
                      f"others {res['others_pct']:.1f}% "
                      f"[{kinds_text}]", flush=True)
            wait_quiet()
            bare.append(run_bare(base + "/rack.html"))
            f, d = results["floor"][-1], results["dulmar"][-1]
            print(f"round {r} ratio dulmar/floor {d['cpu_pct'] / f['cpu_pct']:.3f} "
                  f"(schedstat {d['cpu_pct_ns'] / f['cpu_pct_ns']:.3f}); floor's script stamp "
                  f"{f['stamp_ms']:.1f} ms; the rack picture alone painted at {bare[-1]:.1f} ms", flush=True)
    finally:
        server.shutdown()
        shutil.rmtree(page_copy, ignore_errors=True)

    med = statistics.median
    ratios = [d["cpu_pct"] / f["cpu_pct"] for f, d in zip(results["floor"], results["dulmar"])]
    ratios_ns = [d["cpu_pct_ns"] / f["cpu_pct_ns"] for f, d in zip(results["floor"], results["dulmar"])]
    # The harness's kicks, twice a second, which no game makes: their own
    # time taken out (the page's handling of each shot stays in).
    ratios_bare = [(d["cpu_pct"] - d["harness_pct"]) / f["cpu_pct"]
                   for f, d in zip(results["floor"], results["dulmar"])]
    print()
    print(f"{'median of ' + str(rounds) + ' rounds':30} {'dulmar':>10} {'floor':>10} {'ratio':>7}")
    rows = [
        ("CPU rolling, % of a core", "cpu_pct", med(ratios)),
        ("  same from schedstat", "cpu_pct_ns", med(ratios_ns)),
        ("first frame, ms", "first_frame_ms", med(d["first_frame_ms"] / f["first_frame_ms"]
                                                   for f, d in zip(results["floor"], results["dulmar"]))),
        ("game ready, ms", "ready_ms", None),
        ("first contentful paint, ms", "fcp_ms", None),
        ("fewest ticks of a ball in 5 s", "ticks_min", None),
    ]
    for label, key, ratio in rows:
        d = med(x[key] or 0 for x in results["dulmar"])
        f = med(x[key] or 0 for x in results["floor"])
        if ratio is None:
            ratio = d / f if f else float("nan")
        print(f"{label:30} {d:10.2f} {f:10.2f} {ratio:7.3f}")
    print(f"{'dulmar frames/s':30} {med(x['frames_per_s'] for x in results['dulmar']):10.1f}")
    print(f"{'dulmar harness, % of a core':30} {med(x['harness_pct'] for x in results['dulmar']):10.3f}")
    print(f"{'others meanwhile, % of a core':30} {med(x['others_pct'] for x in results['dulmar']):10.2f} "
          f"{med(x['others_pct'] for x in results['floor']):10.2f}")
    for name in ("dulmar", "floor"):
        all_kinds = sorted({k for x in results[name] for k in x["kinds_pct"]})
        text = ", ".join(f"{k} {med(x['kinds_pct'].get(k, 0) for x in results[name]):.2f}"
                         for k in all_kinds)
        print(f"{name} by process, median %: {text}")
    quiet = [r for r, f, d in zip(ratios, results["floor"], results["dulmar"])
             if f["others_pct"] < QUIET_PCT and d["others_pct"] < QUIET_PCT]
    if quiet:
        print(f"rounds where nothing else ran (others < {QUIET_PCT}% for both): {len(quiet)}, "
              f"median ratio {med(quiet):.3f}")
    first = med(d["first_frame_ms"] / f["first_frame_ms"] for f, d in zip(results["floor"], results["dulmar"]))
    print(f"ratio dulmar/floor, CPU rolling: {med(ratios):.3f} (goal <= 0.75); "
          f"less the harness's own time: {med(ratios_bare):.3f}")
    print(f"ratio dulmar/floor, first frame with the rack drawn: {first:.3f} (goal <= 2.0; "
          f"the floor's frame is its paint)")
    # The floor's script stamp comes before any frame is shown: printed to
    # compare with earlier figures, beside a page that shows nothing but the
    # rack's picture, timed as the game's page is.
    stamped = med(d["first_frame_ms"] / f["stamp_ms"] for f, d in zip(results["floor"], results["dulmar"]))
    bare_stamped = med(b / f["stamp_ms"] for f, b in zip(results["floor"], bare))
    bare_painted = med(b / f["first_frame_ms"] for f, b in zip(results["floor"], bare))
    print(f"  against the floor's script stamp ({med(f['stamp_ms'] for f in results['floor']):.1f} ms): {stamped:.3f}")
    print(f"  the rack's picture alone ({med(bare):.1f} ms): {bare_painted:.3f} of the floor's paint, "
          f"{bare_stamped:.3f} of its stamp")


def measure_size(web):
    folder = os.path.join(web, "web")
    total_raw = total_gz = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        raw = os.path.getsize(path)
        gz = len(subprocess.run(["gzip", "-9", "-n", "-c", path], check=True,
                                stdout=subprocess.PIPE).stdout)
        total_raw += raw
        total_gz += gz
        print(f"size {name:24} {raw:9,} B  gzip -9 {gz:9,} B")
    print(f"size total {total_raw / 1024:,.1f} KiB, gzip -9 {total_gz / 1024:,.1f} KiB (goal < 300 KiB)")


def parse_engine(lines):
    """{name: [ns per item of each batch]} from engine_wasm's lines."""
    out = {}
    for line in lines:
        parts = line.split()
        if len(parts) == 3 and parts[0].startswith("BM_"):
            out.setdefault(parts[0], []).append(float(parts[1]))
    return out


def measure_engine(web, native, repeats, rounds):
    """ROUNDS rounds of native, Chromium and Node one after the other, each
    running every loop REPEATS times."""
    bench = os.path.join(web, "bench", "web")
    js = os.path.join(bench, "engine_wasm.js")
    results = {"native": {}, "chromium": {}, "node": {}}

    def add(where, found):
        for name, values in found.items():
            results[where].setdefault(name, []).extend(values)

    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    server = serve(bench)
    try:
        for r in range(1, rounds + 1):
            wait_quiet()
            out = subprocess.run([native, f"--benchmark_repetitions={repeats}", "--benchmark_format=json"],
                                 check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            nat = {}
            for b in json.loads(out.stdout)["benchmarks"]:
                if b.get("run_type") == "iteration":
                    nat.setdefault(b["run_name"], []).append(b["real_time"] * scale[b["time_unit"]])
            add("native", nat)
            wait_quiet()
            with browsers.Chromium(domains=("Page",)) as c:
                c.send("Page.navigate",
                       {"url": f"http://127.0.0.1:{server.server_address[1]}/engine.html?repeats={repeats}"})
                c.wait_for("window.engineDone", timeout=600, interval=0.5)
                add("chromium", parse_engine(c.evaluate("window.engineLines")))
            wait_quiet()
            node = subprocess.run(["node", js, str(repeats)], check=True, stdout=subprocess.PIPE, text=True)
            add("node", parse_engine(node.stdout.splitlines()))
            print(f"engine round {r}: " + "; ".join(
                f"{where} " + " ".join(f"{name[3:]} {statistics.median(v[-repeats:]):,.0f}"
                                       for name, v in sorted(results[where].items()))
                for where in results), flush=True)
    finally:
        server.shutdown()

    med = statistics.median
    print(f"{'engine, median ns':16} {'native':>12} {'chromium':>12} {'node':>12} "
          f"{'chromium/native':>16} {'node/native':>12}")
    for name in ("BM_BallTick", "BM_WholeShot", "BM_TenBallRun"):
        n = med(results["native"][name])
        c = med(results["chromium"][name])
        d = med(results["node"][name])
        print(f"{name:16} {n:12,.0f} {c:12,.0f} {d:12,.0f} {c / n:16.2f} {d / n:12.2f}")
    for where in ("native", "chromium", "node"):
        print(f"ball ticks per second, {where}: {1e9 / med(results[where]['BM_BallTick']) / 1e6:.2f} million")


def main():
    # Stopped from outside, it still ends its Chromium and its copies.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--web", default=os.path.join(ROOT, "build-web"))
    ap.add_argument("--native", default=os.path.join(ROOT, "build-rel", "bench", "engine_bench"))
    ap.add_argument("--only", default="size,roll,engine")
    ap.add_argument("--engine-repeats", type=int, default=3)
    ap.add_argument("--engine-rounds", type=int, default=2)
    ap.add_argument("--quiet-wait", type=float, default=300,
                    help="seconds each run waits for a quiet machine before measuring anyway")
    args = ap.parse_args()
    QUIET_WAIT_S[0] = args.quiet_wait
    parts = args.only.split(",")
    web = os.path.abspath(args.web)
    if not os.path.isfile(os.path.join(web, "web", "index.html")):
        sys.exit(f"no page in {web}/web: build it (cmake --preset web && cmake --build --preset web)")
    if "size" in parts:
        measure_size(web)
    if "roll" in parts or "load" in parts:
        measure_roll(web, args.rounds)
    if "engine" in parts:
        if not os.path.isfile(os.path.join(web, "bench", "web", "engine_wasm.js")):
            sys.exit(f"no {web}/bench/web/engine_wasm.js: build the web preset with the benchmarks")
        if not os.access(args.native, os.X_OK):
            sys.exit(f"no native benchmark {args.native}: build it (see BENCHMARKS.md)")
        measure_engine(web, args.native, args.engine_repeats, args.engine_rounds)


if __name__ == "__main__":
    main()
