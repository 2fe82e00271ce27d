#!/usr/bin/python3
"""The Dulmar page as it loads: no error and no request beyond its own
folder, the window in its place from the first paint, the table, the rack
and the side panel at the desktop window's pixels, and at device scale 2 a
table drawn at device resolution; its module has no call the page does
not make; without WebAssembly, one readable line.

Usage: page_look_test.py WEB_DIR [--sim DULMAR_SIM]
"""

import os

import page_support as ps
from page_support import TestFailure
from page_support import BLACK, MAROON

# The side panel as the desktop lays it out: client rect, text colour.
PANEL = [
    ("lblinfo", (344, 48, 121, 89), (255, 128, 255)),
    ("Text1", (360, 200, 97, 27), (255, 0, 255)),
    ("Text2", (360, 296, 97, 25), (192, 0, 192)),
    ("Label1", (360, 384, 97, 25), (192, 0, 192)),
]
# Client points that no control covers.
CLIENT_BACKGROUND = [(3, 3), (200, 480), (336, 20), (475, 160), (340, 250), (475, 350), (340, 440), (479, 481)]


def blend(c, bg, ink):
    """How far colour c lies from bg towards ink (0 to 1), and how far off
    that line it lies (largest channel difference)."""
    d = [i - b for i, b in zip(ink, bg)]
    a = sum((x - b) * k for x, b, k in zip(c, bg, d)) / sum(k * k for k in d)
    a = min(max(a, 0.0), 1.0)
    return a, max(abs(x - (b + a * k)) for x, b, k in zip(c, bg, d))


def layout(page):
    """Checks the window's client area and the table's canvas; the client's
    corner in CSS pixels."""
    left, top, w, h = page.b.rect('[data-name="client"]')
    if (w, h) != (483, 485):
        raise TestFailure(f"the client area is {w} x {h} CSS pixels, not 483 x 485")
    page.table_on_device_pixels("at the start")
    canvas = page.b.rect('[data-name="PicBk"] canvas')
    if canvas != (left + 10, top + 10, ps.TABLE_W, ps.TABLE_H):
        raise TestFailure(f"the table's canvas is at {canvas}, wanted client (10, 10) 315 x 464, i.e. "
                          f"{(left + 10, top + 10, ps.TABLE_W, ps.TABLE_H)}")
    return left, top


def check_loads_clean(page, sim):
    """No console error or warning, no exception and no request beyond the
    local server (the runner fails on those); every file there exists; the
    game starts as the driver's does."""
    served = len(page.b.server.requests)
    page.load()
    requests = page.b.server.requests[served:]
    missing = [f"{path} ({status})" for path, status in requests if status != 200]
    if missing:
        raise TestFailure("the local server did not serve: " + ", ".join(missing))
    paths = {path for path, _ in requests}
    for name in ("/index.html", "/dulmar.js", "/page.js"):
        if name not in paths:
            raise TestFailure(f"the page never loaded {name}; it loaded {sorted(paths)}")
    ps.expect_same_state(page.state(), sim.run("dump\n")[0], "the game at the start")


def check_keeps_nothing(page, sim):
    """After a shot, a new game and the instructions, the page has set no
    cookie and stored no game data: its one cache, kept by its service
    worker for play offline, holds the page's own files and nothing else,
    and its policy lets it connect nowhere."""
    page.load()
    page.b.double_click(*page.at_table(160, 430))
    page.wait(lambda: page.state()["ShotCount"] == 1, "the shot", 2)
    page.b.key("F2")
    page.b.key("F1")
    page.b.key("Escape")
    # Every file of the page's folder but the worker itself, which the
    # browser keeps on its own.
    files = sorted(f for f in os.listdir(page.b.web_dir) if f != "sw.js")
    # The worker fills its cache once the page has loaded.
    filled = ("navigator.serviceWorker.ready.then(async (r) => r.active.state === 'activated' && "
              f"(await caches.keys()).length === 1 && (await (await caches.open((await caches.keys())[0]))"
              f".keys()).length === {len(files)})")
    page.wait(lambda: page.b.evaluate(filled, await_promise=True), "the service worker to keep the page", 15, 0.2)
    kept = page.b.evaluate("""(async () => ({
        cookie: document.cookie, local: localStorage.length, session: sessionStorage.length,
        databases: (await indexedDB.databases()).length,
        caches: await Promise.all((await caches.keys()).map(async (name) => [name,
            (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname).sort()]))}))()""",
        await_promise=True)
    want = {"cookie": "", "local": 0, "session": 0, "databases": 0}
    if {k: kept[k] for k in want} != want:
        raise TestFailure(f"the page kept something: {kept}")
    if len(kept["caches"]) != 1 or not kept["caches"][0][0].startswith("dulmar-") \
            or kept["caches"][0][1] != ["/" + f for f in files]:
        raise TestFailure(f"the page's caches are {kept['caches']}, not one of its own files {files}")
    cookies = page.b.cookies()
    if cookies:
        raise TestFailure(f"the browser holds cookies: {cookies}")
    policy = page.b.evaluate("document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]')?.content")
    if not policy or "default-src 'none'" not in policy or "connect-src data:" not in policy:
        raise TestFailure(f"the page's policy does not forbid connections: {policy!r}")


def table_rows_wrong(shot, what=""):
    """The shared table rows that the screenshot does not show, each said."""
    return [f"{what}{name} at table ({x}, {y}) is {got}, wanted {want}"
            for name, x, y, want in ps.table_rows() if (got := shot.in_table(x, y)) != want]


def check_table_and_rack(page, sim):
    page.load()
    layout(page)
    shot = page.shot()
    bad = table_rows_wrong(shot)
    # The window's frames and borders, as the desktop window shows them.
    left, top, w, h = page.b.rect('[data-name="Dulmar"]')
    if (w, h) != (483, 503):
        bad.append(f"the window is {w} x {h} CSS pixels, not the desktop's 483 x 503")
    for name, x, y, want in ps.table_rows(window=True):
        got = shot.at(left + x, top + y)
        if got != want:
            bad.append(f"{name} at window ({x}, {y}) is {got}, wanted {want}")
    if bad:
        raise TestFailure("\n    ".join(bad))


def check_side_panel(page, sim):
    page.load()
    left, top = layout(page)
    # The clock shows its first tick a second after the start.
    page.wait(lambda: page.value("Label1").strip(), "the clock (Label1) to show a time", 3)
    shot = page.shot()
    bad = []
    for name, (x, y, w, h), ink in PANEL:
        got = page.b.rect(f'[data-name="{name}"]')
        if got != (left + x, top + y, w, h):
            bad.append(f"{name} is at {got}, wanted client ({x}, {y}) {w} x {h}")
            continue
        # Its inside, short of any border: mostly the maroon background;
        # every other pixel a blend of it and the text colour, the text
        # drawn in that colour where a letter covers a pixel whole.
        counts = {}
        for py in range(y + 3, y + h - 3):
            for px in range(x + 3, x + w - 3):
                c = shot.in_client(px, py)
                counts[c] = counts.get(c, 0) + 1
        most = max(counts, key=counts.get)
        if most != MAROON:
            bad.append(f"{name}'s background is {most}, wanted {MAROON}")
            continue
        strongest, stray = 0.0, None
        for c in counts:
            a, off = blend(c, MAROON, ink)
            strongest = max(strongest, a)
            if a > 0.1 and off > 24 and stray is None:
                stray = c
        if strongest < 0.75:
            bad.append(f"{name} shows no text in {ink} (the strongest ink pixel is {strongest:.0%} of it)")
        if stray:
            bad.append(f"{name} has pixel {stray}, which is no blend of its background and text colour {ink}")
    for x, y in CLIENT_BACKGROUND:
        got = shot.in_client(x, y)
        if got != BLACK:
            bad.append(f"the client background at ({x}, {y}) is {got}, not black")
    state = page.state()
    for name, want in (("Text1", "Shots : 0"), ("Text2", "Balls left : 9"), ("lblinfo", state["lblinfo"])):
        got = page.value(name).strip()
        if got != want or got != state[name]:
            bad.append(f"{name} shows {got!r}, wanted {want!r} (the state has {state[name]!r})")
    if bad:
        raise TestFailure("\n    ".join(bad))


def check_sharp_at_scale_2(page, sim):
    """Two device pixels a CSS pixel: every table pixel of the rows is a
    whole 2 x 2 block of its colour (a blown-up picture blurs the edges
    between frame, rail and cloth), and a ball's round edge has steps
    finer than a table pixel (a picture drawn at scale 1 has none)."""
    page.load(scale=2)
    layout(page)
    shot = page.shot(client_only=True)
    bad = []
    for name, x, y, want in ps.table_rows():
        block = shot.block(x, y)
        if block != {want}:
            bad.append(f"{name} at table ({x}, {y}) is {sorted(block)} in device pixels, wanted {want}")
    for name, left, top in (("silver", 160, 240), ("white", 152, 360)):
        split = shot.split(left, top)
        print(f"  {name} ball: {split} of 289 table pixels split at device resolution")
        if split < 16:
            bad.append(f"the {name} ball is drawn in 2 x 2 blocks ({split} split): not at device resolution")
    if bad:
        raise TestFailure("\n    ".join(bad))


def check_pictures_at_limits(page, sim):
    """The compiled look at ratios a caller can pass: none traps or throws,
    a ratio that is no positive number gives the picture of ratio 1, one
    too large the largest, and the memory stays bounded (a ratio of 90 once
    wrapped a 32-bit byte count and trapped, 60 grew memory to 2.1 GB)."""
    page.load()
    # A module of its own, made as the page makes its one: the page keeps
    # its module to itself.
    got = page.b.evaluate("""(async () => {
        const made = DulmarModule();
        const M = await Promise.resolve(made.ready ?? made), out = {};
        for (const r of [90, 60, 1e6, -1, NaN, 0, Infinity, 2]) {
            const table = M._dm_table_picture(r) !== 0;
            const size = [M._dm_picture_width(), M._dm_picture_height(), M._dm_picture_ratio()];
            M._dm_ball_picture(3, r);
            out[String(r)] = {table, size, ball: M._dm_picture_width()};
        }
        out.memory = M.HEAPU8.length;
        return out; })()""", await_promise=True)
    want = {"90": [3150, 4640, 10, 170], "60": [3150, 4640, 10, 170], "1000000": [3150, 4640, 10, 170],
            "-1": [315, 464, 1, 17], "NaN": [315, 464, 1, 17], "0": [315, 464, 1, 17],
            "Infinity": [315, 464, 1, 17], "2": [630, 928, 2, 34]}
    bad = []
    for ratio, (w, h, made, ball) in want.items():
        g = got[ratio]
        if not g["table"] or g["size"] != [w, h, made] or g["ball"] != ball:
            bad.append(f"ratio {ratio}: {g}, wanted a {w} x {h} table at ratio {made} and a ball {ball} wide")
    if got["memory"] > 256 << 20:
        bad.append(f"the module's memory grew to {got['memory'] >> 20} MB")
    # A screen of 90 device pixels a CSS pixel: the page starts, with its
    # table at the largest ratio.
    page.load(scale=90, width=800, height=600)
    canvas = page.b.evaluate("(() => { const c = document.querySelector('[data-name=\"PicBk\"] canvas');"
                             " return [c.width, c.height]; })()")
    if canvas != [3150, 4640]:
        bad.append(f"at scale 90 the table's canvas is {canvas}, not 3150 x 4640")
    if bad:
        raise TestFailure("\n    ".join(bad))


# Role and accessible name of each control, as a screen reader gets them
# from the browser's accessibility tree; the names are the desktop's.
CONTROLS = [
    ("PicBk", "image", "Billiard table"),
    ("lblinfo", "status", "Information"),
    ("Text1", "textbox", "Shots"),
    ("Text2", "textbox", "Balls left"),
    ("Label1", "timer", "Clock"),
    ("announcer", "status", "Game events"),
    ("mnuGame", "menuitem", "Game"),
    ("mnuHelp", "menuitem", "Help"),
]


@ps.chromium_only("reads the accessibility tree over DevTools")
def check_accessible(page, sim):
    """Every control has its role and name."""
    page.load()
    page.b.send("Accessibility.enable", {})
    bad = []
    for name, role, label in CONTROLS:
        node = page.b.evaluate(f"document.querySelector('[data-name=\"{name}\"]') !== null")
        if not node:
            bad.append(f"no control {name}")
            continue
        doc = page.b.send("DOM.getDocument", {"depth": 0})
        found = page.b.send("DOM.querySelector", {"nodeId": doc["root"]["nodeId"],
                                                  "selector": f'[data-name="{name}"]'})
        ax = page.b.send("Accessibility.getPartialAXTree", {"nodeId": found["nodeId"],
                                                            "fetchRelatives": False})["nodes"][0]
        got_role = ax.get("role", {}).get("value")
        got_name = ax.get("name", {}).get("value")
        if (got_role, got_name) != (role, label):
            bad.append(f"{name} is {got_role!r} named {got_name!r}, not {role!r} named {label!r}")
    if bad:
        raise TestFailure("; ".join(bad))


def check_keyboard(page, sim):
    """Tab reaches every control but the labels, starting from the table,
    which has the focus at the start."""
    page.load()
    focused = "document.activeElement?.dataset?.name ?? document.activeElement?.tagName"
    if page.b.evaluate(focused) != "PicBk":
        raise TestFailure(f"the focus starts on {page.b.evaluate(focused)!r}, not on the table")
    seen = []
    for _ in range(6):
        page.b.key("Tab")
        seen.append(page.b.evaluate(focused))
    for want in ("Text1", "Text2", "mnuGame", "mnuHelp", "PicBk"):
        if want not in seen:
            raise TestFailure(f"Tab never reaches {want}: it goes {seen}")


# Before the page's scripts: where each frame, at its animation-frame
# time, has the window (its box, or null where it is not shown), and when.
FRAME_WATCH = """(() => {
  window.testFrames = [];
  const look = () => {
    const w = document.querySelector('[data-name="Dulmar"]');
    if (!w || !w.checkVisibility()) return null;
    const r = w.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  };
  // Each frame at the time it began, which its paint is stamped no earlier
  // than: the callback itself may run after that stamp.
  const watch = (frameTime) => {
    window.testFrames.push([frameTime, look()]);
    if (window.testFrames.length < 600) requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
})();"""


def check_in_place_from_the_first_paint(page, sim):
    """The browser's first paint shows the window, and no frame until the
    game is ready shows it anywhere but in its place (within the fraction
    of a pixel that puts the table on whole device pixels)."""
    with page.injected(FRAME_WATCH):
        page.load()
        frames = page.b.evaluate("window.testFrames")
        # Firefox records only the first contentful paint. A paint's entry
        # comes once the frame is on screen, which on a busy machine can be
        # after the page is ready.
        first_paint = page.b.evaluate("""new Promise(resolve => {
            const seen = () => (performance.getEntriesByName('first-paint')[0]
                                || performance.getEntriesByName('first-contentful-paint')[0])?.startTime;
            const until = performance.now() + 5000;
            const poll = () => seen() !== undefined || performance.now() > until
                ? resolve(seen() ?? null) : setTimeout(poll, 20);
            poll();
        })""", await_promise=True)
    final = page.b.rect('[data-name="Dulmar"]')
    shown = [t for t, box in frames if box is not None]
    if not shown:
        raise TestFailure("no frame showed the window before the game was ready")
    if first_paint is None or first_paint < shown[0]:
        raise TestFailure(f"the first paint came at {first_paint} ms, the window only in the frame of "
                          f"{shown[0]:.1f} ms")
    for i, (t, box) in enumerate(frames):
        if box is not None and any(abs(a - b) >= 1 for a, b in zip(box, final)):
            raise TestFailure(f"frame {i + 1} of {len(frames)} ({t:.1f} ms) shows the window at {box}, "
                              f"then it moves to {final}")


# The rack's pictures as the style sheet names them, for scales 1 and 2.
RACK_URLS = """[...getComputedStyle(document.querySelector('.rack')).backgroundImage
               .matchAll(/url\\("?([^")]+)"?\\)/g)].map(m => m[1])"""
# Once the rack's pictures are decoded, and the page has had three frames
# more to paint the one for its scale.
RACK_LOADED = f"""Promise.all({RACK_URLS}.map(u => {{ const i = new Image(); i.src = u; return i.decode(); }}))
  .then(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))))"""
# A module that is never made: the page's script waits for it, and nothing
# draws the table.
NO_MODULE = ("Object.defineProperty(window, 'DulmarModule', {get: () => () => new Promise(() => {}),"
             " set() {}});")


def table_differs(a, b, off):
    """Where two shots' tables differ by more than off in a channel, the
    first few: (table x, y, device i, j, colour in a, colour in b)."""
    differ = []
    s = a.scale
    for y in range(ps.TABLE_H):
        for x in range(ps.TABLE_W):
            for j in range(s):
                for i in range(s):
                    p, q = a.in_table(x, y, i, j), b.in_table(x, y, i, j)
                    if p != q and any(abs(u - v) > off for u, v in zip(p, q)):
                        differ.append((x, y, i, j, p, q))
                        if len(differ) == 5:
                            return differ
    return differ


def check_rack_before_the_script(page, sim):
    """Before the page's script has drawn anything, the table shows the
    game as it starts, at the desktop window's pixels; and at scales 1 and
    2 the page's first frame of the game (the table's canvas with the balls
    over it) shows that picture's pixels (to the byte in Chromium)."""
    with page.injected(NO_MODULE):
        page.load(ready=RACK_LOADED)
        shot = page.shot()
    bad = table_rows_wrong(shot, "before the script, ")
    # The picture lays the balls on the table as Chromium lays them over
    # it; Firefox rounds a ball's smoothed edge a level apart.
    off = 1 if page.b.name == "firefox" else 0
    for scale in (1, 2):
        with page.injected(NO_MODULE):
            page.load(scale=scale, ready=RACK_LOADED)
            rack = page.shot()
        page.load(scale=scale)
        page.after_frames(2)
        drawn = page.shot()
        differ = table_differs(rack, drawn, off)
        if differ:
            bad.append(f"at scale {scale} the game's first frame is not the rack's picture; "
                       f"(table x, y, device i, j, picture, game): {differ}")
    if bad:
        raise TestFailure("\n    ".join(bad))


def check_only_the_pages_calls(page, sim):
    """Every compiled call of the shipped module is one page.js makes: no
    measuring hook (such as the benchmark's dm_keep_rolling) ships."""
    page.load()
    calls = page.b.evaluate("(() => { const made = DulmarModule(); return Promise.resolve(made.ready ?? made)"
                            ".then(m => Object.keys(m).filter(k => /^_dm_/.test(k))); })()", await_promise=True)
    with open(os.path.join(page.b.web_dir, "page.js")) as f:
        script = f.read()
    unused = [c for c in calls if c not in script]
    if not calls or unused:
        raise TestFailure(f"the module's calls {unused or calls} are not the page's")


def check_without_webassembly(page, sim):
    """In a browser without WebAssembly the page says so in one readable
    line where the window would be, and logs nothing."""
    with page.injected("delete window.WebAssembly;"):
        page.load(ready=None)
        seen = page.b.evaluate("""(() => {
            const w = document.querySelector('[data-name="Dulmar"]');
            const r = w.getBoundingClientRect();
            const shown = [...w.querySelectorAll('*')].filter(e => e.checkVisibility());
            return {text: w.innerText.trim(), box: [r.left, r.top, r.width, r.height],
                    size: parseFloat(getComputedStyle(w.querySelector('*') || w).fontSize),
                    shown: shown.map(e => e.dataset.name || e.tagName)};
        })()""")
    left, top, w, h = seen["box"]
    bad = []
    if "WebAssembly" not in seen["text"] or "\n" in seen["text"]:
        bad.append(f"the window says {seen['text']!r}, not one line about WebAssembly")
    if w < 200 or h < 12 or seen["size"] < 12:
        bad.append(f"the line is {w} x {h} CSS pixels in a {seen['size']} px font")
    centre = (left + w / 2, top + h / 2)
    if abs(centre[0] - page.width / 2) > 2 or abs(centre[1] - page.height / 2) > 2:
        bad.append(f"the line's centre is {centre}, not the window's place in the middle")
    if bad:
        raise TestFailure("; ".join(bad) + f" (shown: {seen['shown']})")


if __name__ == "__main__":
    ps.main([check_loads_clean, check_in_place_from_the_first_paint, check_only_the_pages_calls,
             check_without_webassembly, check_keeps_nothing, check_table_and_rack, check_rack_before_the_script,
             check_side_panel,
             check_sharp_at_scale_2, check_pictures_at_limits, check_accessible, check_keyboard], __doc__)
