#!/usr/bin/python3
"""The page beside the real desktop window: the program in its own X server
and the page in Chromium, each as it starts, screenshot against screenshot.
At scale 1 the whole window must be the same to the pixel wherever no
letter is drawn (the panels' text boxes and the menu titles are left out,
as Qt and browsers rasterise letters differently) and the texts must stand
in the same rows; at scales 1.5, 2 and 3 the table with its balls must be
the same device pixel for device pixel.

Usage: page_window_test.py WEB_DIR [--sim DULMAR_SIM]
with DULMAR_DESKTOP naming the desktop program in the environment.
"""

import math
import os
import shutil
import subprocess
import tempfile
import time

import cdp
import page_support as ps
from cdp import TestFailure

WINDOW_W, WINDOW_H = 483, 503
MENU = 18
# Client rectangles whose letters are not compared: the panels' text boxes
# (as the look places them) and, in window pixels, the menu titles.
TEXT_BOXES = {
    "lblinfo": (348, 52, 116, 84),
    "Text1": (364, 203, 89, 21),
    "Text2": (364, 299, 89, 19),
    "Label1": (361, 385, 95, 23),
}
MENU_TITLES = (0, 0, 120, MENU - 1)


class Screen:
    """Device pixels of an X screenshot, read through ImageMagick."""

    def __init__(self, path):
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], capture_output=True, text=True,
                              check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                   check=True).stdout

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


class Desktop:
    """The desktop program at a scale, alone in an X server of its own."""

    def __init__(self, program, scale):
        self.tmp = tempfile.mkdtemp(prefix="dulmar-window-")
        self.xvfb = self.app = None
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1600x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        if not display:
            raise TestFailure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{display}", QT_SCALE_FACTOR=str(scale))
        self.env.pop("QT_QPA_PLATFORM", None)
        self.app = subprocess.Popen([program], env=self.env, stderr=subprocess.DEVNULL)
        self.window = None
        for _ in range(100):
            found = self.xdotool("search", "--onlyvisible", "--pid", str(self.app.pid))
            if found:
                self.window = found.split()[0]
                break
            if self.app.poll() is not None:
                raise TestFailure(f"the desktop program ended with status {self.app.returncode}")
            time.sleep(0.1)
        if not self.window:
            raise TestFailure("the desktop program showed no window")
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell",
                                                                 self.window).split())
        self.x, self.y = int(geometry["X"]), int(geometry["Y"])
        self.width, self.height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # The first paints.
        time.sleep(1)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def shot(self):
        """The window's device pixels, relative to its corner."""
        path = os.path.join(self.tmp, "root.png")
        subprocess.run(["/usr/bin/import", "-window", "root", "-depth", "8", path], env=self.env, check=True)
        screen = Screen(path)
        x0, y0 = self.x, self.y
        return lambda x, y: screen.pixel(x0 + x, y0 + y)

    def close(self):
        for p in (self.app, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)


def desktop_program():
    program = os.environ.get("DULMAR_DESKTOP")
    if not program or not os.access(program, os.X_OK):
        cdp.skip("DULMAR_DESKTOP does not name the desktop program")
    for tool in ("Xvfb", "xdotool", "/usr/bin/import", "/usr/bin/convert", "/usr/bin/identify"):
        if not shutil.which(tool):
            cdp.skip(f"{tool} is not installed")
    return program


def page_window(page, scale):
    """The page's window in device pixels of a screenshot, relative to its
    corner, and its size in CSS pixels."""
    page.load(scale=scale)
    left, top, w, h = page.b.rect('[data-name="Dulmar"]')
    image = page.b.screenshot()
    x0, y0 = round(left * scale), round(top * scale)
    return (lambda x, y: image.pixel(x0 + x, y0 + y)), (w, h)


def inside(x, y, rect):
    rx, ry, rw, rh = rect
    return rx <= x < rx + rw and ry <= y < ry + rh


def describe(x, y):
    """Which part of the window a pixel belongs to, for a failure message."""
    if y < MENU:
        return "menu bar"
    cx, cy = x, y - MENU
    for name, rect in (("table", (8, 8, 319, 468)), ("lblinfo", (344, 48, 121, 89)), ("Text1", (360, 200, 97, 27)),
                       ("Text2", (360, 296, 97, 25)), ("Label1", (360, 384, 97, 25))):
        if inside(cx, cy, rect):
            return name
    return "client background"


def ball_overlaps(state):
    """Window pixels where two balls' squares overlap at scale 1. There a
    ball's smoothed edge lies over another ball, and the two skins blend
    8-bit alpha differently: Qt as round(d (255 - a) / 255), a browser's
    canvas as d (256 - a) >> 8. Over the table's own colours (channels 0
    and 128) the two agree for every alpha; over other colours no picture
    can make them agree, so those pixels are not compared."""
    squares = [(math.floor(b["Left"] + 0.5), math.floor(b["Top"] + 0.5)) for b in state["balls"] if b["Visible"]]
    out = set()
    for i, (ax, ay) in enumerate(squares):
        for bx, by in squares[i + 1:]:
            for y in range(max(ay, by), min(ay, by) + ps.BALL):
                for x in range(max(ax, bx), min(ax, bx) + ps.BALL):
                    out.add((10 + x, MENU + 10 + y))
    return out


def check_window_at_scale_1(page, sim):
    program = desktop_program()
    desktop = Desktop(program, 1)
    try:
        if (desktop.width, desktop.height) != (WINDOW_W, WINDOW_H):
            raise TestFailure(f"the desktop window is {desktop.width} x {desktop.height}, not {WINDOW_W} x {WINDOW_H}")
        want = desktop.shot()
    finally:
        desktop.close()
    got, size = page_window(page, 1)
    if size != (WINDOW_W, WINDOW_H):
        raise TestFailure(f"the page's window is {size[0]} x {size[1]} CSS pixels, the desktop's "
                          f"{WINDOW_W} x {WINDOW_H}")
    overlaps = ball_overlaps(page.state())
    differ = {}
    compared = 0
    for y in range(WINDOW_H):
        for x in range(WINDOW_W):
            if inside(x, y, MENU_TITLES) or any(inside(x, y - MENU, r) for r in TEXT_BOXES.values()):
                continue
            if (x, y) in overlaps:
                continue
            compared += 1
            a, b = want(x, y), got(x, y)
            if a != b:
                differ.setdefault(describe(x, y), []).append(f"({x}, {y}) desktop {a}, page {b}")
    print(f"  {compared} window pixels compared, {len(overlaps)} where balls overlap left out")
    if differ:
        raise TestFailure("the page's window differs from the desktop's:\n    " + "\n    ".join(
            f"{part}: {len(found)} pixels, first {', '.join(found[:3])}" for part, found in differ.items()))


def ink_box(pixel, rect):
    """The rows and columns, in client pixels, where a text box shows
    anything but the maroon background: (left, top, right, bottom)."""
    x0, y0, w, h = rect
    found = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pixel(x, MENU + y) != ps.MAROON]
    if not found:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return min(xs), min(ys), max(xs), max(ys)


def check_text_where_the_desktop_has_it(page, sim):
    """The letters themselves differ, but the texts stand in the same rows
    and start in the same columns, give or take a glyph's smoothing: the
    text boxes are in the same places. The clock, which shows the time, is
    left out."""
    desktop = Desktop(desktop_program(), 1)
    try:
        want = desktop.shot()
    finally:
        desktop.close()
    got, _ = page_window(page, 1)
    bad = []
    for name in ("lblinfo", "Text1", "Text2"):
        a, b = ink_box(want, TEXT_BOXES[name]), ink_box(got, TEXT_BOXES[name])
        print(f"  {name}: ink at {a} on the desktop, {b} in the page")
        if a is None or b is None:
            bad.append(f"{name} shows no text: desktop {a}, page {b}")
        elif a[1] != b[1] or a[3] != b[3] or abs(a[0] - b[0]) > 2:
            bad.append(f"{name}'s text stands at {b} in the page, at {a} on the desktop")
    if bad:
        raise TestFailure("\n    ".join(bad))


def check_table_at_scales(page, sim):
    program = desktop_program()
    bad = []
    for scale in (1.5, 2, 3):
        desktop = Desktop(program, scale)
        try:
            want = desktop.shot()
            # The menu bar's height in device pixels: the rail's top row
            # (table row 12) lies 8 + 2 + 12 pixels below the client's top.
            menu = next((y - round(22 * scale) for y in range(round(80 * scale))
                         if want(round(110 * scale), y) == ps.MAROON), None)
        finally:
            desktop.close()
        if menu is None:
            raise TestFailure(f"no table rail in the desktop window at scale {scale}")
        got, _ = page_window(page, scale)
        page_menu = next((y - round(22 * scale) for y in range(round(80 * scale))
                          if got(round(110 * scale), y) == ps.MAROON), None)
        side_w, side_h = -(-315 * scale // 1), -(-464 * scale // 1)
        differ = []
        for j in range(int(side_h)):
            for i in range(int(side_w)):
                a = want(round(10 * scale) + i, menu + round(10 * scale) + j)
                b = got(round(10 * scale) + i, page_menu + round(10 * scale) + j)
                if a != b:
                    differ.append(f"({i}, {j}) desktop {a}, page {b}")
        print(f"  scale {scale}: {int(side_w * side_h)} table device pixels compared, {len(differ)} differ")
        if differ:
            bad.append(f"at scale {scale} {len(differ)} table device pixels differ, first " + ", ".join(differ[:4]))
    if bad:
        raise TestFailure("\n    ".join(bad))


if __name__ == "__main__":
    ps.main([check_window_at_scale_1, check_text_where_the_desktop_has_it, check_table_at_scales], __doc__)
