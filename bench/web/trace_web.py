#!/usr/bin/python3
"""Where a page's time goes: records a Chromium trace of the game's page
(with bench/web/roll.js) or of bench/web/floor.html and prints, for each
busy thread, its self time by trace event:

  bench/web/trace_web.py [--page dulmar|floor] [--rolling SECONDS] [--web BUILD_WEB]
                         [--save TRACE.json]
  bench/web/trace_web.py --stages ROUNDS [--web BUILD_WEB]

Without --rolling the trace covers the load, from before the navigation to
the first frame drawn; with it, SECONDS of rolling from 1.5 s after the
balls start. --save keeps the whole trace (for chrome://tracing or
Perfetto).

--stages loads the game's page ROUNDS times, untraced, and prints the
median moment of each stage of its start, in ms from navigation start: the
files fetched, dulmar.js run, the module made, the first animation frame
asked for and run, the first frame drawn.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_web  # noqa: E402  (it also puts the browser client on the path)
import browsers  # noqa: E402

CATEGORIES = ",".join([
    "toplevel", "v8", "v8.execute", "blink", "cc", "gpu", "viz", "devtools.timeline",
    "disabled-by-default-devtools.timeline", "disabled-by-default-v8.compile", "loading",
    "benchmark", "blink.user_timing",
])


def record(c, run):
    """Runs RUN() under tracing; returns the trace's events."""
    since = c.mark()
    c.send("Tracing.start", {"categories": CATEGORIES, "transferMode": "ReportEvents"})
    run()
    c.send("Tracing.end")
    # The data comes in events before the completion notice.
    c.wait_event("Tracing.tracingComplete", since=since, timeout=120)
    return [e for _, _, _, p in c.events_since(since, "Tracing.dataCollected") for e in p["value"]]


def self_times(events):
    """{(pid, tid): {name: self ms}} from complete and begin/end events."""
    by_thread = {}
    for e in events:
        if e.get("ph") == "X" and "dur" in e:
            by_thread.setdefault((e["pid"], e["tid"]), []).append((e["ts"], e["ts"] + e["dur"], e["name"]))
    stacks_be = {}
    for e in sorted((e for e in events if e.get("ph") in ("B", "E")), key=lambda e: e["ts"]):
        key = (e["pid"], e["tid"])
        st = stacks_be.setdefault(key, [])
        if e["ph"] == "B":
            st.append(e)
        elif st:
            b = st.pop()
            by_thread.setdefault(key, []).append((b["ts"], e["ts"], b["name"]))
    out = {}
    for key, spans in by_thread.items():
        spans.sort(key=lambda s: (s[0], -s[1]))
        totals = {}
        stack = []  # [end, name, child time]

        def close(item):
            end, name, start, child = item
            totals[name] = totals.get(name, 0) + (end - start - child) / 1000
            if stack:
                stack[-1][3] += end - start

        for start, end, name in spans:
            while stack and stack[-1][0] <= start:
                close(stack.pop())
            stack.append([end, name, start, 0])
        while stack:
            close(stack.pop())
        out[key] = totals
    return out


def names(events):
    procs, threads = {}, {}
    for e in events:
        if e.get("ph") == "M" and e["name"] == "process_name":
            procs[e["pid"]] = e["args"]["name"]
        if e.get("ph") == "M" and e["name"] == "thread_name":
            threads[(e["pid"], e["tid"])] = e["args"]["name"]
    return procs, threads


# Stamps the moments of the page's start by wrapping, before any of its
# scripts runs, the module factory and requestAnimationFrame.
STAGE_PROBE = r"""
(() => {
  const probe = (window.benchStages = {});
  let factory;
  Object.defineProperty(window, "DulmarModule", {
    configurable: true,
    get() { return factory; },
    set(make) {
      probe.dulmarJsRun = performance.now();
      factory = (...args) => {
        probe.moduleAsked = performance.now();
        const made = make(...args);
        // Runs before the page's own start: the picture makers are timed.
        // The module itself when it compiles at once, else a promise of it.
        Promise.resolve(made.ready || made).then((M) => {
          probe.moduleMade = performance.now();
          probe.picturesInWasmMs = 0;
          for (const name of ["_dm_table_picture", "_dm_ball_picture"]) {
            const call = M[name];
            M[name] = (...a) => {
              const t0 = performance.now();
              const r = call(...a);
              probe.picturesInWasmMs += performance.now() - t0;
              return r;
            };
          }
        });
        return made;
      };
    },
  });
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => {
    if (!probe.firstFrameAsked) probe.firstFrameAsked = performance.now();
    return raf((t) => {
      if (!probe.firstFrameRun) probe.firstFrameRun = performance.now();
      cb(t);
    });
  };
  document.addEventListener("DOMContentLoaded", () => { probe.domContentLoaded = performance.now(); });
})();
"""

STAGES = """JSON.stringify(Object.assign({
  htmlFetched: performance.getEntriesByType('navigation')[0].responseEnd,
  dulmarJsFetched: performance.getEntriesByName(new URL('dulmar.js', location).href)[0].responseEnd,
  pageJsFetched: performance.getEntriesByName(new URL('page.js', location).href)[0].responseEnd,
}, window.benchStages, {firstFrameDrawn: window.benchFirstFrame}))"""


def stages(web, rounds):
    page_copy = measure_web.bench_page(web, "dulmar-trace-page-")
    server = measure_web.serve(page_copy)
    with open(os.path.join(measure_web.HERE, "roll.js")) as f:
        roll = f.read()
    rows = []
    try:
        for _ in range(rounds):
            with browsers.Chromium(domains=("Page",)) as c:
                c.send("Page.addScriptToEvaluateOnNewDocument", {"source": STAGE_PROBE})
                c.send("Page.addScriptToEvaluateOnNewDocument", {"source": roll})
                c.send("Page.navigate", {"url": f"http://127.0.0.1:{server.server_address[1]}/index.html"})
                # The module compiles at once: the first frame can come
                # before DOMContentLoaded.
                c.wait_for("window.benchFirstFrame && window.benchStages.domContentLoaded")
                rows.append(json.loads(c.evaluate(STAGES)))
    finally:
        server.shutdown()
        shutil.rmtree(page_copy, ignore_errors=True)
    medians = {k: statistics.median(r[k] for r in rows) for k in rows[0]}
    print(f"the game's page, median of {rounds} loads, ms from navigation start:")
    for k, v in sorted(medians.items(), key=lambda kv: kv[1]):
        if k != "picturesInWasmMs":
            print(f"  {v:7.1f}  {k}")
    print(f"  of which {medians['picturesInWasmMs']:.1f} ms making the table's and the balls' "
          "pictures in WebAssembly")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--page", choices=("dulmar", "floor"), default="dulmar")
    ap.add_argument("--rolling", type=float, default=0)
    ap.add_argument("--web", default=os.path.join(measure_web.ROOT, "build-web"))
    ap.add_argument("--save")
    ap.add_argument("--top", type=int, default=12)
    ap.add_argument("--stages", type=int, default=0)
    args = ap.parse_args()
    if args.stages:
        stages(args.web, args.stages)
        return

    page_copy = measure_web.bench_page(args.web, "dulmar-trace-page-")
    shutil.copy(os.path.join(measure_web.HERE, "floor.html"), page_copy)
    server = measure_web.serve(page_copy)
    base = f"http://127.0.0.1:{server.server_address[1]}"
    url = base + ("/index.html" if args.page == "dulmar" else "/floor.html")
    first = "window.benchFirstFrame" if args.page == "dulmar" else "window.firstFrame"
    try:
        with browsers.Chromium(domains=("Page",)) as c:
            if args.page == "dulmar":
                with open(os.path.join(measure_web.HERE, "roll.js")) as f:
                    c.send("Page.addScriptToEvaluateOnNewDocument", {"source": f.read()})
            if args.rolling:
                c.send("Page.navigate", {"url": url})
                c.wait_for(first)
                time.sleep(measure_web.SETTLE_S)
                events = record(c, lambda: time.sleep(args.rolling))
                span_ms = args.rolling * 1000
            else:
                def load():
                    c.send("Page.navigate", {"url": url})
                    c.wait_for(first)
                events = record(c, load)
                span_ms = c.evaluate(first)
                print(f"first frame {span_ms:.1f} ms after navigation start")
    finally:
        server.shutdown()
        shutil.rmtree(page_copy, ignore_errors=True)
    if args.save:
        with open(args.save, "w") as f:
            json.dump({"traceEvents": events}, f)

    procs, threads = names(events)
    totals = self_times(events)
    busy = sorted(totals.items(), key=lambda kv: -sum(kv[1].values()))
    for (pid, tid), t in busy[:6]:
        whole = sum(t.values())
        if whole < 1:
            continue
        print(f"\n{procs.get(pid, pid)} / {threads.get((pid, tid), tid)}: {whole:.1f} ms traced "
              f"({100 * whole / span_ms:.1f}% of the span)")
        for name, ms in sorted(t.items(), key=lambda kv: -kv[1])[:args.top]:
            print(f"  {ms:8.2f} ms  {name}")


if __name__ == "__main__":
    main()
