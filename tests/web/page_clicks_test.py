#!/usr/bin/python3
"""Runs of clicks on the Dulmar page as a hand makes them: a headed
Chromium in an X server of its own (Xvfb), pressed by xdotool, so that the
browser numbers the presses of a run itself. (A DevTools click carries
whatever click number the test gives it, so it cannot show this.) As on
the desktop, the second press of a double-click shoots, and so does the
fourth of a quick run: four quick clicks are two shots, and two
double-clicks 250 ms apart are two shots. (Chromium on Linux numbers the
presses of a run 1, 2, 3, 1, 2, 3.)

Usage: page_clicks_test.py WEB_DIR
"""

import os
import shutil
import subprocess
import tempfile
import time

import cdp  # puts tests/support on the path
import browsers
import page_support as ps
from cdp import TestFailure

BELOW_WHITE = (160, 430)

# (what, xdotool click runs with the pause after each, shots wanted)
RUNS = [
    ("a double-click", [(2, 0)], 1),
    ("three quick clicks", [(3, 0)], 1),
    ("four quick clicks", [(4, 0)], 2),
    ("six quick clicks", [(6, 0)], 3),
    ("two double-clicks 250 ms apart", [(2, 0.25), (2, 0)], 2),
    ("two double-clicks a second apart", [(2, 1.0), (2, 0)], 2),
]


class Xvfb:
    """An X server of the test's own; DISPLAY points at it while it runs."""

    def __init__(self):
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool):
                cdp.skip(f"{tool} is not installed (Debian packages xvfb, xdotool)")
        self.dir = tempfile.mkdtemp(prefix="dulmar-xvfb-")
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            self.close()
            raise TestFailure("Xvfb did not start")
        os.environ["DISPLAY"] = f":{number}"

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True, timeout=20)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)
        shutil.rmtree(self.dir, ignore_errors=True)


def main():
    import argparse

    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("web_dir")
    args = parser.parse_args()
    cdp.need(args.web_dir)
    x = Xvfb()
    try:
        # The same client, on a window of the X server.
        flags = browsers.Chromium.FLAGS
        if "--headless" not in flags:
            raise TestFailure("the client's Chromium flags no longer hold --headless: run the browser headed another way")
        browsers.Chromium.FLAGS = [f for f in flags if f != "--headless"] + ["--window-position=0,0"]
        failed = run_checks(x, args.web_dir)
    except TestFailure as e:
        print(f"FAIL: {e}", flush=True)
        failed = 1
    finally:
        x.close()
    raise SystemExit(1 if failed else 0)


def run_checks(x, web_dir):
    failed = 0
    with browsers.Chromium(web_dir) as b:
        page = ps.Page(b)
        for what, runs, want in RUNS:
            t0 = time.monotonic()
            since = b.mark()
            try:
                b.open(ready="window.dulmar.ready")
                # Where the viewport lies on the screen: a real pointer move
                # tells the page both (moved again while none has come, on
                # a machine busy enough to lose one).
                b.evaluate("addEventListener('mousemove', (e) => { window.testOffset = "
                           "[e.screenX - e.clientX, e.screenY - e.clientY]; })")
                off = None
                for i in range(20):
                    x.xdotool("mousemove", 40 + i % 2 * 4, 300)
                    off = b.evaluate("window.testOffset")
                    if off:
                        break
                    time.sleep(0.25)
                if not off:
                    raise TestFailure("no pointer move reached the page in 5 s")
                tx, ty = page.at_table(*BELOW_WHITE)
                x.xdotool("mousemove", round(tx + off[0]), round(ty + off[1]))
                page.wait(lambda: page.state()["MouseY"] == BELOW_WHITE[1], "the pointer over the table", 5)
                # One xdotool command, so that the pauses are its own.
                chain = []
                for presses, pause in runs:
                    chain += ["click", "--repeat", presses, "--delay", 80, 1]
                    if pause:
                        chain += ["sleep", pause]
                x.xdotool(*chain)
                time.sleep(0.3)
                got = page.state()["ShotCount"]
                problems = b.problems(since)
                if got != want or problems:
                    failed += 1
                    print(f"FAIL: {what}: {got} shot(s), wanted {want}" +
                          ("; the page reported:\n    " + "\n    ".join(problems) if problems else ""), flush=True)
                else:
                    print(f"ok: {what}: {got} shot(s) ({time.monotonic() - t0:.1f} s)", flush=True)
            except TestFailure as e:
                failed += 1
                print(f"FAIL: {what}: {e}", flush=True)
    print(f"{failed} of the checks failed" if failed else "all checks passed", flush=True)
    return failed


if __name__ == "__main__":
    main()
