#!/usr/bin/python3
"""The Dulmar page played from the keyboard, with real key events: the
arrows move the aim point (1 pixel, 10 with Shift, held to the table
picture, the first press 30 pixels below the white ball), Space and Enter
shoot as the driver's double-click at that point does, auto-repeat moves
but never shoots, the Enter that closes the game-end box does not shoot,
the arrows and Space scroll nothing, the aim mark is drawn at its device
pixels and goes when the pointer moves, and the table's description says
where the aim stands. The menus answer the keys as the desktop's do.

Usage: page_keys_test.py WEB_DIR [--sim DULMAR_SIM] [--browser chromium|firefox]
"""

import tempfile
import time

import page_support as ps
from page_support import TestFailure

# The white ball's centre at the start, and where the first arrow puts the aim.
WHITE = (160.5, 368.5)
FIRST = (WHITE[0], WHITE[1] + 30)
LOSES_WHITE = (60, 320)
DEFAULT_DESCRIPTION = "The pointer is the tip of the cue; double-click to shoot the white ball away from it."


def press(page, keys):
    """Keys as 'Down', 'S+Left' (with Shift)."""
    for k in keys:
        shift = k.startswith("S+")
        page.b.key("Arrow" + k[2:] if shift else ("Arrow" + k if k in ("Up", "Down", "Left", "Right") else k),
                   shift=shift)


def aim(page):
    s = page.state()
    return s["MouseX"], s["MouseY"]


def description(page):
    return page.b.evaluate("document.querySelector('[data-name=\"PicBk\"]').getAttribute('aria-description')")


def check_moves_and_bounds(page, sim):
    """Each row presses keys and says where the aim point stands after: the
    first press starts below the white ball whatever its direction, Shift
    moves 10, and the point stays on the 315 x 464 picture at every edge.
    The presses are aim records, as the pointer's: one aim is recorded."""
    page.load()
    rows = [
        (["Left"], FIRST),
        (["Right"], (161.5, 398.5)),
        (["S+Right", "Up", "Up"], (171.5, 396.5)),
        (["S+Up", "S+Down", "Down"], (171.5, 397.5)),
        (["S+Left"] * 18, (0, 397.5)),
        (["Right", "Left", "Left"], (0, 397.5)),
        (["S+Up"] * 40, (0, 0)),
        (["S+Right"] * 32, (314, 0)),
        (["S+Down"] * 47, (314, 463)),
        (["Down", "Right"], (314, 463)),
        (["S+Left", "Up"], (304, 462)),
    ]
    for keys, want in rows:
        press(page, keys)
        got = aim(page)
        if got != want:
            raise TestFailure(f"after {keys}: the aim point is {got}, not {want}")
    records = [line for line in page.b.evaluate("window.dulmar.recording()").splitlines() if line.startswith("aim ")]
    if len(records) != 1 or records[0].split()[2:] != ["304", "462"]:
        raise TestFailure(f"the key aims were recorded as {records}, not one aim at the last point")


def check_space_and_enter_shoot_as_the_driver(page, sim):
    """Space, then Enter, each on a fresh page, shoot at the keys' aim point:
    the rally ends where the driver's double-click at that point ends."""
    keys = ["Down", "S+Left", "S+Left", "Right", "Right", "Right", "S+Down"]
    want, _ = sim.shot(143.5, 408.5)
    for key in ("Space", "Enter"):
        page.load()
        press(page, keys)
        if aim(page) != (143.5, 408.5):
            raise TestFailure(f"the keys aimed at {aim(page)}, not (143.5, 408.5)")
        page.b.key(key)
        page.wait(lambda: page.state()["ShotCount"] == 1, f"{key} to shoot", 2)
        ps.expect_same_state(page.wait_rest(), want, f"after the shot by {key}")


def lose_white_ball(page):
    page.b.double_click(*page.at_table(*LOSES_WHITE))
    page.wait(lambda: page.dialog_open("endBox"), "the game-end box", 5)


@ps.chromium_only("headless Firefox, whose window never has the focus, turns no synthesized Enter on a "
                  "button into a click")
def check_enter_closing_the_end_box_does_not_shoot(page, sim):
    """The Enter that answers the game-end box starts the new game and
    nothing more: no shot, in the new game or the old."""
    page.load()
    lose_white_ball(page)
    page.b.key("Enter")
    page.wait(lambda: not page.dialog_open("endBox"), "Enter to close the box", 2)
    time.sleep(0.3)
    s = page.state()
    if s["ShotCount"] != 0 or ps.rolling(s):
        raise TestFailure(f"after Enter closed the box: ShotCount {s['ShotCount']}, rolling {ps.rolling(s)}")
    # The table has the focus again, and the next fresh press shoots.
    press(page, ["Down"])
    page.b.key("Enter")
    page.wait(lambda: page.state()["ShotCount"] == 1, "the next Enter to shoot", 2)


@ps.chromium_only("WebDriver sends no auto-repeated keys")
def check_auto_repeat_moves_but_never_shoots(page, sim):
    """A held arrow's repeats move the aim; a held Space shoots once; an
    Enter held from closing the end box repeats onto the table and never
    shoots."""
    page.load()
    page.b.key("ArrowDown", repeats=5)
    if aim(page) != (FIRST[0], FIRST[1] + 5):
        raise TestFailure(f"a Down held for 5 repeats aims at {aim(page)}, not {(FIRST[0], FIRST[1] + 5)}")
    page.b.key("ArrowLeft", shift=True, repeats=2)
    if aim(page) != (FIRST[0] - 30, FIRST[1] + 5):
        raise TestFailure(f"Shift+Left held for 2 repeats aims at {aim(page)}")
    page.b.key("Space", repeats=8)
    time.sleep(0.2)
    if page.state()["ShotCount"] != 1:
        raise TestFailure(f"a Space held for 8 repeats shot {page.state()['ShotCount']} times, not once")
    page.load()
    lose_white_ball(page)
    # Enter goes down on the box's OK, closes it, and repeats on the table.
    page.b.key_down("Enter")
    page.wait(lambda: not page.dialog_open("endBox"), "Enter to close the box", 2)
    for _ in range(6):
        page.b.key_down("Enter", repeat=True)
    page.b.key_up("Enter")
    time.sleep(0.3)
    if page.state()["ShotCount"] != 0:
        raise TestFailure(f"the Enter held from the end box shot {page.state()['ShotCount']} times")


@ps.chromium_only("WebDriver sends no auto-repeated keys")
def check_enter_held_from_the_shot_leaves_the_box_open(page, sim):
    """An Enter that took the losing shot and is held down while the
    game-end box opens answers nothing by its repeats: the box waits for a
    fresh press."""
    page.load()
    page.b.move(*page.at_table(*LOSES_WHITE))
    page.b.key_down("Enter")
    deadline = time.time() + 8
    while not page.dialog_open("endBox") and time.time() < deadline:
        page.b.key_down("Enter", repeat=True)
        time.sleep(0.03)
    if not page.dialog_open("endBox"):
        raise TestFailure(f"the shot by Enter lost no white ball: {page.state()['ShotCount']} shots")
    for _ in range(10):
        page.b.key_down("Enter", repeat=True)
        time.sleep(0.03)
    if not page.dialog_open("endBox"):
        raise TestFailure("the repeats of an Enter held from the shot answered the game-end box")
    page.b.key_up("Enter")
    page.b.key("Enter")
    page.wait(lambda: not page.dialog_open("endBox"), "a fresh Enter to close the box", 2)


def check_keys_scroll_nothing(page, sim):
    """In a window smaller than the page, scrolled part way, the arrows
    (with and without Shift) and Space on the focused table leave the
    page where it was."""
    page.load(width=420, height=360)
    page.b.evaluate("window.scrollTo(40, 60)")
    before = page.b.evaluate("[window.scrollX, window.scrollY]")
    if before != [40, 60]:
        raise TestFailure(f"the page did not scroll to (40, 60) but to {before}: no room to test scrolling")
    for key in ("ArrowDown", "ArrowUp", "ArrowRight", "ArrowLeft", "Space", "ArrowDown"):
        for shift in (False, True):
            if key == "Space" and shift:
                continue
            page.b.key(key, shift=shift)
            time.sleep(0.05)
            now = page.b.evaluate("[window.scrollX, window.scrollY]")
            if now != before:
                raise TestFailure(f"{'Shift+' if shift else ''}{key} scrolled the page from {before} to {now}")


MENU_STATE = """(() => ({
  focus: document.activeElement?.dataset?.name ?? document.activeElement?.tagName,
  open: [...document.querySelectorAll('.menutitle[aria-expanded="true"]')].map((t) => t.dataset.name),
  shown: [...document.querySelectorAll('.menubar .popup')].filter((p) => !p.hidden).length,
}))()"""


def load_settled(page):
    """A fresh page whose window has the focus. Headless Chromium hands it
    over a moment after the first input event, with a blur and a focus,
    which rightly make an Alt pressed and released around them no Alt
    alone: a Shift, which does nothing, goes first."""
    page.load()
    page.b.evaluate("window.focusedAgain = new Promise((r) => {"
                    " addEventListener('focus', () => setTimeout(r, 50), { once: true }); setTimeout(r, 1000); }); 0")
    page.b.key("Shift")
    page.b.evaluate("window.focusedAgain", await_promise=True)


def press_menu_keys(page, keys):
    """Keys as 'Alt+g' (with Alt), 'Alt' alone, 'Down', 'Escape', 'h'."""
    for k in keys:
        if k.startswith("Alt+"):
            page.b.key(k[4:], alt=True)
        else:
            page.b.key("Arrow" + k if k in ("Up", "Down", "Left", "Right") else k)


def check_menus_by_keys(page, sim):
    """The menus as the desktop's: each row presses keys on a fresh page
    and says which control then has the focus and which menu is open. Esc
    closes a menu leaving its title focused, a second Esc (or Alt) gives
    the table the focus back, where Down aims again; Alt alone focuses the
    first title; a title's letter opens its menu, from a title or from the
    other menu; arrows move between items."""
    rows = [
        (["Alt+g"], "mnuNew", ["mnuGame"]),
        (["Alt+g", "Escape"], "mnuGame", []),
        (["Alt+g", "Escape", "Escape"], "PicBk", []),
        (["Alt+h", "Down", "Escape", "Escape"], "PicBk", []),
        (["Alt+g", "Alt"], "PicBk", []),
        (["Alt"], "mnuGame", []),
        (["Alt", "Escape"], "PicBk", []),
        (["Alt", "Alt"], "PicBk", []),
        (["Alt", "h"], "mnuInstructions", ["mnuHelp"]),
        (["Alt+g", "Escape", "g"], "mnuNew", ["mnuGame"]),
        (["Alt+g", "Down", "Down", "Down", "Down"], "mnuCopyLink", ["mnuGame"]),
        (["Alt+g", "h"], "mnuInstructions", ["mnuHelp"]),
        (["Alt+h", "g"], "mnuNew", ["mnuGame"]),
        (["Alt+h", "Alt+g"], "mnuNew", ["mnuGame"]),
        (["Alt+g", "Right"], "mnuInstructions", ["mnuHelp"]),
        (["Alt+h", "Left"], "mnuNew", ["mnuGame"]),
        (["Alt+g", "Left"], "mnuInstructions", ["mnuHelp"]),
        (["Alt", "Right"], "mnuHelp", []),
        (["Alt", "Right", "Down"], "mnuInstructions", ["mnuHelp"]),
        (["Alt+g", "Escape", "Left"], "mnuHelp", []),
    ]
    bad = []
    for keys, focus, menus in rows:
        load_settled(page)
        press_menu_keys(page, keys)
        # The browser may pass the last key on after this script's call.
        want = (focus, menus, len(menus))
        try:
            page.wait(lambda: tuple(page.b.evaluate(MENU_STATE).values()) == want, "", 1)
        except TestFailure:
            pass
        got = page.b.evaluate(MENU_STATE)
        if tuple(got.values()) != want:
            bad.append(f"after {keys} the focus is on {got['focus']!r} with {got['open']} open "
                       f"({got['shown']} shown), not on {focus!r} with {menus}")
            continue
        if focus == "PicBk":
            press(page, ["Down"])
            try:
                page.wait(lambda: aim(page) == FIRST, "", 1)
            except TestFailure:
                pass
            after = page.b.evaluate(MENU_STATE)
            if aim(page) != FIRST or after["open"] or after["focus"] != "PicBk":
                bad.append(f"after {keys}, Down aims at {aim(page)} with {after['open']} open and the focus "
                           f"on {after['focus']!r}, not at {FIRST} on the table")
    if bad:
        raise TestFailure("the menus by keys: " + "; ".join(bad))


def check_menu_letters_choose(page, sim):
    """In an open menu an item's underlined letter, pressed without Alt,
    chooses it: each row opens a menu by Alt and its letter, presses an
    item's letter, and finds what the item does done and the menu closed."""
    def shot_then_new():
        page.b.double_click(*page.at_table(*FIRST))
        page.wait(lambda: page.state()["ShotCount"] == 1, "the shot", 2)
        press_menu_keys(page, ["Alt+g", "n"])
        page.wait(lambda: page.state()["ShotCount"] == 0, "Alt+G, N to start a new game", 2)
        return page.b.evaluate(MENU_STATE)["focus"] == "PicBk" or "the focus left the table"

    def save():
        with tempfile.TemporaryDirectory() as d:
            name = page.b.download(lambda: press_menu_keys(page, ["Alt+g", "s"]), d)
        return name.endswith(".dulmar") or f"the download is named {name!r}"

    def copy_link():
        press_menu_keys(page, ["Alt+g", "c"])
        page.wait(lambda: "replay link" in page.value("pageMessage"), "Alt+G, C to copy the replay link", 3)
        return True

    def box(keys, name):
        def opened():
            press_menu_keys(page, keys)
            page.wait(lambda: page.dialog_open(name), f"{keys} to open {name}", 3)
            return True
        return opened

    rows = [("Alt+G, N", shot_then_new), ("Alt+G, S", save), ("Alt+G, C", copy_link),
            ("Alt+H, P", box(["Alt+h", "p"], "frmInstructBox")), ("Alt+H, A", box(["Alt+h", "a"], "aboutBox"))]
    bad = []
    for how, choose in rows:
        load_settled(page)
        try:
            done = choose()
        except TestFailure as e:
            done = str(e)
        if done is not True:
            bad.append(f"{how}: {done}")
        elif page.b.evaluate(MENU_STATE)["shown"]:
            bad.append(f"{how}: the menu stayed open")
    if bad:
        raise TestFailure("items chosen by their letters: " + "; ".join(bad))


MARK_PICTURE = """(ratio) => {{
  const made = DulmarModule();
  return Promise.resolve(made.ready ?? made).then((M) => {{
    const p = M._dm_aim_mark_picture(ratio);
    const w = M._dm_picture_width(), h = M._dm_picture_height();
    return {{w, h, ratio: M._dm_picture_ratio(), rgba: Array.from(M.HEAPU8.subarray(p, p + w * h * 4))}};
  }});
}}"""


# Where the checks below aim, in table pixels: the mark and what lies round it.
NEAR = (120, 330, 200, 420)


def table_pixels(page, box=NEAR):
    """The table canvas's device pixels within box (table pixels left, top,
    right, bottom): {(x, y): (r, g, b)} by device pixel of the canvas."""
    left, top, _, _ = page.b.rect('[data-name="PicBk"] canvas')
    s = page.scale
    image = page.b.screenshot(clip=(left + box[0], top + box[1], box[2] - box[0], box[3] - box[1]))
    x0, y0 = round(box[0] * s), round(box[1] * s)
    return {(x0 + x, y0 + y): image.pixel(x, y) for y in range(image.height) for x in range(image.width)}


def table_shot(page):
    """The whole table's device pixels, as bytes."""
    left, top, _, _ = page.b.rect('[data-name="PicBk"] canvas')
    return page.b.screenshot(clip=(left, top, ps.TABLE_W, ps.TABLE_H)).data


def expect_mark(page, before, after, point, what):
    """The mark's picture, as the look makes it, laid over the table as it
    was at the device pixel nearest its corner; every other pixel as it was."""
    m = page.b.evaluate(f"({MARK_PICTURE.format()})({page.scale})", await_promise=True)
    r = m["ratio"]
    corner = (int((point[0] - 6.5) * r + 0.5), int((point[1] - 6.5) * r + 0.5))
    bad = []
    for (x, y), got in after.items():
        i, j = x - corner[0], y - corner[1]
        want = before[(x, y)]
        if 0 <= i < m["w"] and 0 <= j < m["h"]:
            k = (j * m["w"] + i) * 4
            a = m["rgba"][k + 3] / 255
            want = tuple(round(c * a + b * (1 - a)) for c, b in zip(m["rgba"][k:k + 3], want))
        if max(abs(g - w) for g, w in zip(got, want)) > 3:
            bad.append(f"device pixel ({x}, {y}) is {got}, wanted {want}")
    if bad:
        raise TestFailure(f"{what}: the mark for the aim point {point} at scale {page.scale} (corner {corner}): "
                          f"{len(bad)} pixels differ: " + "; ".join(bad[:6]))


def check_mark_drawn_and_gone(page, sim):
    """At scales 1, 2 and 3 the mark lies on the aim point, at the device
    pixel nearest its corner, over the cloth and over a ball; it follows the keys, and a
    pointer moving over the table takes it away, leaving the table as it
    was."""
    # The scale, where the pointer aimed first (table pixels, between
    # device pixels where the browser passes fractions on), the keys.
    cases = ((1, None, ["Down"]), (2, None, ["Down", "S+Up", "S+Up", "S+Up"]),
             (2, (150.3, 390.8), ["Right", "Down"]), (3, (155.6, 380.2), ["Up"]))
    for scale, pointer, keys in cases:
        page.load(scale=scale)
        if pointer:
            page.b.move(*page.at_table(*pointer))
        page.after_frames(2)
        before = table_pixels(page)
        whole_before = table_shot(page)
        press(page, keys)
        page.after_frames(2)
        point = aim(page)
        expect_mark(page, before, table_pixels(page), point, f"after {keys}")
        press(page, ["S+Left"])
        page.after_frames(2)
        expect_mark(page, before, table_pixels(page), aim(page), "after Shift+Left")
        page.b.move(*page.at_table(40, 40))
        page.after_frames(2)
        if aim(page) != (40, 40):
            raise TestFailure(f"the pointer over the table aims at {aim(page)}, not (40, 40)")
        after = table_pixels(page)
        changed = [xy for xy in before if before[xy] != after[xy]]
        if changed or table_shot(page) != whole_before:
            raise TestFailure(f"at scale {scale}, after the pointer moved, the page differs from the one without "
                              f"the mark: {len(changed)} device pixels near the aim, first {changed[:4]}")


def check_description(page, sim):
    """The table's description says where the keys' aim stands, after each
    move at rest; a move while the balls roll is told once they rest; the
    pointer brings back the words on aiming with it."""
    page.load()
    rows = [
        (["Down"], "Aim 30 pixels below the white ball; a shot rolls it up"),
        (["S+Right", "S+Right"], "Aim 36 pixels below and right of the white ball; a shot rolls it up and left"),
        (["S+Up"] * 3, "Aim 20 pixels right of the white ball; a shot rolls it left"),
        (["S+Up"] * 4, "Aim 45 pixels above and right of the white ball; a shot rolls it down and left"),
        (["S+Left"] * 2, "Aim 40 pixels above the white ball; a shot rolls it down"),
        (["S+Left"] * 3, "Aim 50 pixels above and left of the white ball; a shot rolls it down and right"),
    ]
    for keys, want in rows:
        press(page, keys)
        got = description(page)
        if got != want:
            raise TestFailure(f"after {keys}: the table's description is {got!r}, not {want!r}")
    page.b.move(*page.at_table(100, 100))
    page.after_frames(1)
    if description(page) != DEFAULT_DESCRIPTION:
        raise TestFailure(f"after the pointer moved: the description is {description(page)!r}")
    # Below the white ball, then a shot: a move while the balls roll is
    # told at rest, where the white ball has gone.
    page.load()
    press(page, ["Down", "Space"])
    page.wait(lambda: ps.rolling(page.state()), "the shot to roll", 2)
    while_rolling = description(page)
    press(page, ["Right"])
    if description(page) != while_rolling:
        raise TestFailure(f"a move while the balls roll changed the description to {description(page)!r}")
    end = page.wait_rest()
    page.after_frames(1)
    white = end["balls"][0]
    distance = round(((end["MouseX"] - white["Left"] - 8.5) ** 2 + (end["MouseY"] - white["Top"] - 8.5) ** 2) ** 0.5)
    got = description(page)
    if not got.startswith(f"Aim {distance} pixels "):
        raise TestFailure(f"at rest after the rally the description is {got!r}, not the aim {distance} pixels "
                          "from where the white ball stopped")


def check_hint(page, sim):
    """H puts the keys' aim where the driver's hint is, says what the shot
    will do in the live region, and Space takes it, sinking what it said;
    the game-end box leaves no hint to give."""
    page.load()
    want = sim.run("hint\n")[0]["hint"]
    page.b.key("h")
    page.wait(lambda: aim(page) == (want["aimX"], want["aimY"]), f"the hint's aim {want['aimX'], want['aimY']}", 10)
    said = page.b.evaluate("document.querySelector('[data-name=\"announcer\"]').textContent")
    if said != want["words"]:
        raise TestFailure(f"the hint said {said!r}, not {want['words']!r}")
    page.b.key("Space")
    s = page.wait_rest()
    left = 9 - len(want["sinks"])
    if s["BallsLeft"] != left:
        raise TestFailure(f"the hint's shot left {s['BallsLeft']} balls, not {left}")


def check_undo(page, sim):
    """Game > Undo Shot, chosen by keys (Alt+G, U), takes the shot back: the
    balls, counters, texts and lines as they stood before it; the item is
    greyed where there is nothing to take back."""
    page.load()
    start = page.state()
    greyed = ("document.querySelector('[data-name=\"mnuUndo\"]').getAttribute('aria-disabled')")
    if page.b.evaluate(greyed) != "true":
        raise TestFailure("Undo Shot is not greyed in a fresh game")
    page.b.double_click(*page.at_table(160, 440))
    page.wait_rest()
    if page.b.evaluate(greyed) != "false":
        raise TestFailure("Undo Shot is greyed after a shot")
    page.b.key("g", alt=True)
    page.b.key("u")
    page.wait(lambda: page.state()["ShotCount"] == 0, "the shot taken back", 5)
    now = page.state()
    differ = [k for k in ("balls", "Lines", "Text1", "Text2", "lblinfo", "BallsLeft") if now[k] != start[k]]
    if differ:
        raise TestFailure(f"after Undo Shot the table differs from before the shot in {differ}")
    page.wait(lambda: page.b.evaluate(greyed) == "true", "Undo Shot greyed again", 2)


def check_demo(page, sim):
    """D has the computer play from the rack, each aim shown as the keys'
    mark before its shot, to the won game's box, as the driver's demo
    does; a click on the table ends a demo before its first shot."""
    want = sim.run("box hold\ndemo\ndump\n")
    shots = next(o["demo"]["shots"] for o in want if "demo" in o)
    page.load()
    page.b.key("d")
    page.wait(lambda: page.state()["ShotCount"] == 1, "the demo's first shot", 10)
    page.wait(lambda: page.dialog_open("endBox"), "the won game's box", 60)
    s = page.state()
    if s["ShotCount"] != shots or s["BallsLeft"] != 0:
        raise TestFailure(f"the demo ended at {s['ShotCount']} shots, {s['BallsLeft']} balls left; "
                          f"the driver's won in {shots}")
    # What shows: balls hidden in one pocket may go on waking each other,
    # their ticks in a phase of the shot's exact moment.
    shown = [(b["Left"], b["Top"]) for b in s["balls"] if b["Visible"]]
    driver = [(b["Left"], b["Top"]) for b in want[-1]["balls"] if b["Visible"]]
    if shown != driver or s["PocketFlag"] != want[-1]["PocketFlag"]:
        raise TestFailure(f"the demo's won table differs from the driver's: {shown} against {driver}")
    page.load()
    page.b.key("d")
    page.wait(lambda: page.b.evaluate("window.dulmar.demoPlaying()"), "the demo", 5)
    page.b.click(*page.at_table(40, 40))
    time.sleep(2)
    if page.state()["ShotCount"] != 0 or page.b.evaluate("window.dulmar.demoPlaying()"):
        raise TestFailure("a click did not end the demo")


if __name__ == "__main__":
    ps.main([check_moves_and_bounds, check_space_and_enter_shoot_as_the_driver, check_menus_by_keys,
             check_menu_letters_choose, check_enter_closing_the_end_box_does_not_shoot,
             check_auto_repeat_moves_but_never_shoots, check_enter_held_from_the_shot_leaves_the_box_open,
             check_keys_scroll_nothing, check_mark_drawn_and_gone,
             check_description, check_hint, check_undo, check_demo], __doc__)
