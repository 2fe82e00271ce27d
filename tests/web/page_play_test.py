#!/usr/bin/python3
"""Playing the Dulmar page with real input: a double-click shoots and the
rally ends where dulmar-sim's does, the balls' course planned for the
compositor is the game's own, F1 and the Help menu's keys open the
instructions, Game > New leaves the focus on the table, and a lost white
ball shows the end box, which closes the menus, keeps the focus on its OK
and starts a new game when answered.

Usage: page_play_test.py WEB_DIR [--sim DULMAR_SIM]
"""

import time

import page_support as ps
from page_support import TestFailure

# Below the white ball, as the desktop window's test shoots.
BELOW_WHITE = (160, 430)
# Down the left of the table: the white ball drops into the bottom-left
# pocket a second later.
LOSES_WHITE = (60, 320)
INSTRUCTION_LINES = ["Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text8"]


def check_double_click_shoots(page, sim):
    page.load()
    page.b.double_click(*page.at_table(*BELOW_WHITE))
    page.wait(lambda: page.state()["balls"][0]["Top"] < 360, "the white ball to go up the table", 2)
    shots = page.value("Text1")
    if shots != "Shots : 1":
        raise TestFailure(f"the shot counter shows {shots!r}, not 'Shots : 1'")
    want, _ = sim.shot(*BELOW_WHITE)
    ps.expect_same_state(page.wait_rest(), want, "after the shot")


# A shot at (x, y) in a module of its own, then the balls' course planned
# and replayed plan by plan: every planned place (at scale 2, which halves
# nothing) must be where the game has that ball at that moment, and a plan
# ends at its horizon, at rest, or at a moment that changes more than the
# balls, which the page must then show.
PLANNED_COURSE = """(async ([x, y, ratio, horizon]) => {
  const made = DulmarModule();
  const M = await Promise.resolve(made.ready ?? made);
  const c = JSON.parse(M.UTF8ToString(M._dm_layout())).changes;
  const snap = (v) => Math.floor(v * ratio + 0.5);
  // No ball on the table moves (as the rules' Game::atRest).
  const rolling = () => JSON.parse(M.UTF8ToString(M._dm_state())).balls.some((b) => b.Visible && b.Timer && b.Interval > 0);
  const out = {places: 0, plans: 0, wrong: [], badEnds: [], endBox: false};
  let t = 1000;
  M._dm_aim(t, x, y);
  M._dm_press(t, 2, x, y, t);  // a double-click's second press
  M._dm_take_changes();
  while (rolling() && out.plans < 100) {
    out.plans++;
    const count = M._dm_plan(ratio, horizon);
    const e = new Int32Array(M.HEAPU8.buffer, M._dm_plan_data(), count * 5).slice();
    const end = M._dm_plan_end();
    for (let i = 0; i < e.length; i += 5) {
      M._dm_advance(t + e[i + 1]);
      const n = e[i];
      const got = [snap(M._dm_ball_left(n)), snap(M._dm_ball_top(n)), M._dm_ball_visible(n)];
      out.places++;
      if (got.some((v, k) => v !== e[i + 2 + k]) && out.wrong.length < 5)
        out.wrong.push({ball: n, at: t + e[i + 1], planned: [...e.slice(i + 2, i + 5)], game: got});
    }
    if (end < 0) break;
    M._dm_advance(t + end);
    const bits = M._dm_take_changes() >>> 0;
    const more = bits >>> c.textsShift;
    if (end !== horizon && more === 0 && rolling()) out.badEnds.push(t + end);
    if (bits & 2 ** c.endBoxOpenedBit) out.endBox = true;
    t += end;
  }
  return out;
})"""


def check_planned_course_is_the_games(page, sim):
    """The balls' places the page hands the browser ahead of time are the
    game's own, tick by tick, for a rally that pockets balls and one that
    loses the white ball and opens the end box."""
    page.load()
    bad = []
    for shot, ends_game in ((BELOW_WHITE, False), (LOSES_WHITE, True)):
        seen = page.b.evaluate(f"{PLANNED_COURSE}([{shot[0]}, {shot[1]}, 2, 300])", await_promise=True)
        if seen["places"] < 20 or seen["plans"] < 2:
            bad.append(f"shot at {shot}: only {seen['places']} places in {seen['plans']} plans")
        if seen["wrong"]:
            bad.append(f"shot at {shot}: planned places the game does not take: {seen['wrong']}")
        if seen["badEnds"]:
            bad.append(f"shot at {shot}: plans ended at {seen['badEnds']} with only balls changed")
        if seen["endBox"] != ends_game:
            bad.append(f"shot at {shot}: the end box {'never opened' if ends_game else 'opened'}")
    if bad:
        raise TestFailure("\n    ".join(bad))


def check_plays_from_a_file(page, sim):
    """Opened straight from its folder (file://), with no server, the page
    loads its fonts and plays the driver's game."""
    page.viewport(1024, 768, 1)
    page.b.open(ready="window.dulmar.ready", from_file=True)
    url = page.b.evaluate("location.href")
    if not url.startswith("file://"):
        raise TestFailure(f"the page was not opened from a file: {url}")
    fonts = page.b.evaluate("document.fonts.load('10.6667px \"Dulmar Sans\"').then(f => f.length)", True)
    if not fonts:
        raise TestFailure("the page's font did not load from a file")
    page.b.double_click(*page.at_table(*BELOW_WHITE))
    want, _ = sim.shot(*BELOW_WHITE)
    ps.expect_same_state(page.wait_rest(), want, "after the shot, from a file")


def check_no_trails_after_a_break(page, sim):
    """The page repaints only the squares that balls leave and enter: after a
    break has scattered the rack, the table must look exactly as a whole
    repaint draws it (forced by a change of scale and back)."""
    page.load()
    page.b.double_click(*page.at_table(*BELOW_WHITE))
    page.wait_rest()
    page.after_frames(2)

    def table_pixels():
        shot = page.shot(client_only=True)
        return [shot.in_table(x, y) for y in range(464) for x in range(315)]

    moved = table_pixels()
    width = "document.querySelector('[data-name=\"PicBk\"] canvas').width"
    # A zoom to 200 %: half as many CSS pixels, each two device pixels wide.
    page.viewport(512, 384, 2)
    page.wait(lambda: page.b.evaluate(width) == 630, "the table made again at scale 2", 3)
    page.viewport(1024, 768, 1)
    page.wait(lambda: page.b.evaluate(width) == 315, "the table made again at scale 1", 3)
    page.after_frames(2)
    whole = table_pixels()
    differ = [(i % 315, i // 315) for i, (a, b) in enumerate(zip(moved, whole)) if a != b]
    if differ:
        raise TestFailure(f"{len(differ)} table pixels differ from a whole repaint, first at {differ[:5]}")


def instructions_open(page, how):
    page.wait(lambda: page.dialog_open("frmInstructBox"), f"{how} to open the instructions", 3)
    d = page.b.evaluate(f"""(() => {{
        const d = document.querySelector('dialog[data-name="frmInstructBox"]');
        const r = d.getBoundingClientRect();
        const ok = d.querySelector('[data-name="cmdOK"]');
        const o = ok.getBoundingClientRect();
        return {{modal: d.matches(':modal'), focus: document.activeElement?.dataset?.name ?? null,
                 inside: d.contains(document.activeElement),
                 okOnTop: document.elementFromPoint(o.left + o.width / 2, o.top + o.height / 2) === ok,
                 cut: {INSTRUCTION_LINES}.filter(n => {{
                     const e = d.querySelector(`[data-name="${{n}}"]`);
                     return e && e.scrollWidth > e.clientWidth;
                 }}),
                 lines: {INSTRUCTION_LINES}.map(n => {{
                     const e = d.querySelector(`[data-name="${{n}}"]`);
                     if (!e) return null;
                     const b = e.getBoundingClientRect();
                     const shown = b.width > 0 && b.height > 0 && b.left >= r.left && b.right <= r.right
                                   && b.top >= r.top && b.bottom <= r.bottom;
                     return shown ? e.value : '(not shown)';
                 }})}};
    }})()""")
    bad = []
    if not d["modal"]:
        bad.append("the instructions dialog is not modal")
    if d["focus"] != "cmdOK" or not d["inside"]:
        bad.append(f"the focus is on {d['focus']!r}, not the dialog's OK button")
    for name, text in zip(INSTRUCTION_LINES, d["lines"]):
        if not text or text == "(not shown)":
            bad.append(f"instruction line {name} is {text!r}")
    if not d["okOnTop"]:
        bad.append("the OK button is covered")
    if d["cut"]:
        bad.append(f"the ends of lines {d['cut']} are cut off")
    if len(set(d["lines"])) != len(INSTRUCTION_LINES):
        bad.append(f"the instruction lines repeat: {d['lines']}")
    if bad:
        raise TestFailure(f"after {how}: " + "; ".join(bad))


def check_f1_instructions_and_escape(page, sim):
    page.load()
    before = page.state()
    page.b.key("F1")
    instructions_open(page, "F1")
    page.b.key("Escape")
    page.wait(lambda: not page.dialog_open("frmInstructBox"), "Esc to close the instructions", 3)
    ps.expect_same_state(page.state(), before, "after the instructions", than="before")


@ps.chromium_only("headless Firefox, whose window never has the focus, turns no synthesized Enter on a "
                  "button into a click, on a bare test page too")
def check_help_menu_by_keys(page, sim):
    """Alt+H opens the Help menu with its first item, Playing Instructions,
    chosen: Enter opens them, and Enter on their OK closes them."""
    page.load()
    page.b.key("h", alt=True)
    page.wait(lambda: page.b.evaluate("document.querySelector('[data-name=\"mnuInstructions\"]')"
                                      "?.checkVisibility() ?? false"), "Alt+H to open the Help menu", 3)
    page.b.key("Enter")
    instructions_open(page, "Alt+H, Enter")
    page.b.key("Enter")
    page.wait(lambda: not page.dialog_open("frmInstructBox"), "Enter to close the instructions", 3)
    if page.b.evaluate("document.querySelector('[data-name=\"mnuInstructions\"]').checkVisibility()"):
        raise TestFailure("the Help menu is still open after its item was chosen")


@ps.chromium_only("headless Firefox, whose window never has the focus, turns no synthesized Enter on a "
                  "button into a click, on a bare test page too")
def check_about_box_by_keys(page, sim):
    """Alt+H, Down, Enter opens the About box with the version the driver
    prints; Esc closes it, and the game stood untouched."""
    version = sim.version()
    page.load()
    before = page.state()
    page.b.key("h", alt=True)
    page.wait(lambda: page.b.evaluate("document.querySelector('[data-name=\"mnuAbout\"]')"
                                      "?.checkVisibility() ?? false"), "Alt+H to open the Help menu", 3)
    page.b.key("ArrowDown")
    page.b.key("Enter")
    page.wait(lambda: page.dialog_open("aboutBox"), "the About box", 3)
    text = page.b.evaluate("document.querySelector('dialog[data-name=\"aboutBox\"]').textContent")
    for want in ("About Dulmar", f"Dulmar {version}", "MIT licence"):
        if want not in text:
            raise TestFailure(f"the About box does not say {want!r}: {text!r}")
    page.b.key("Escape")
    page.wait(lambda: not page.dialog_open("aboutBox"), "Esc to close the About box", 3)
    ps.expect_same_state(page.state(), before, "after the About box", than="before")


def check_lost_white_ball_and_new_game(page, sim):
    want, boxes = sim.shot(*LOSES_WHITE, 6000)
    if boxes != [{"message": "Please try again!", "title": "Dulmar"}]:
        raise TestFailure(f"dulmar-sim no longer loses the white ball with a shot from {LOSES_WHITE} "
                          f"({boxes}): pick another shot")
    page.load()
    page.b.double_click(*page.at_table(*LOSES_WHITE))
    page.wait(lambda: page.dialog_open("endBox"), "the game-end box", 6)
    box = page.b.evaluate("""(() => { const d = document.querySelector('dialog[data-name="endBox"]');
        return {modal: d.matches(':modal'), text: d.textContent,
                message: d.querySelector('[data-name="endText"]')?.textContent?.trim()}; })()""")
    bad = []
    if box["message"] != "Please try again!":
        bad.append(f"the end box says {box['message']!r}, not 'Please try again!'")
    if "Dulmar" not in box["text"]:
        bad.append(f"the end box has no title 'Dulmar': its whole text is {box['text']!r}")
    if not box["modal"]:
        bad.append("the end box is not modal")
    if bad:
        raise TestFailure("; ".join(bad))
    # The box holds the game: nothing moves behind it.
    held = page.state()
    time.sleep(0.3)
    ps.expect_same_state(page.state(), held, "while the end box is open", than="before")
    page.b.move(*page.centre('[data-name="endOK"]'))
    page.b.click(*page.centre('[data-name="endOK"]'))
    page.wait(lambda: not page.dialog_open("endBox"), "OK to close the end box", 3)
    # The box's close event, a moment later, starts the new game.
    page.wait(lambda: page.state()["ShotCount"] == 0, "a new game after OK", 2)
    ps.expect_same_state(page.state(), want, "the new game after OK")
    for name, text in (("Text1", "Shots : 0"), ("Text2", "Balls left : 9")):
        if page.value(name) != text:
            raise TestFailure(f"{name} shows {page.value(name)!r} in the new game, not {text!r}")


def check_events_announced(page, sim):
    """What happens in play is said in the live region, in the session's
    words and in order: the shot, then the lost game; a replay's beginning
    and end. Nothing of it is drawn."""
    page.load()
    page.b.evaluate("""(() => { const a = document.querySelector('[data-name="announcer"]');
        window.heard = [];
        new MutationObserver(() => window.heard.push(a.textContent)).observe(a, {childList: true,
            characterData: true, subtree: true}); })()""")
    page.b.double_click(*page.at_table(*LOSES_WHITE))
    page.wait(lambda: page.dialog_open("endBox"), "the game-end box", 6)
    heard = page.b.evaluate("window.heard")
    if not heard or heard[0] != "Shot 1." or heard[-1] != "The white ball is sunk: game lost.":
        raise TestFailure(f"the live region said {heard}, not the shot first and the lost game last")
    box = page.b.evaluate("""(() => { const r = document.querySelector('[data-name="announcer"]')
        .getBoundingClientRect(); return [r.width, r.height]; })()""")
    if box[0] * box[1] > 1:
        raise TestFailure(f"the live region takes {box} pixels")
    page.b.click(*page.centre('[data-name="endOK"]'))
    page.wait(lambda: page.state()["ShotCount"] == 0, "a new game after OK", 3)
    page.b.evaluate("window.heard = []")
    page.b.evaluate("location.hash = 'dulmar-replay,1;rules,1;aim,100,160,440;shot,100;end,600'")
    page.wait(lambda: "Replay over: your game." in (page.b.evaluate("window.heard") or []), "the replay's end", 5)
    heard = page.b.evaluate("window.heard")
    if heard[0] != "Replay playing." or "Shot 1." not in heard:
        raise TestFailure(f"during the replay the live region said {heard}")


FOCUSED = "document.activeElement?.dataset?.name ?? document.activeElement?.tagName"


@ps.chromium_only("headless Firefox, whose window never has the focus, turns no synthesized Enter on a "
                  "button into a click, on a bare test page too")
def check_new_game_keeps_focus_on_table(page, sim):
    """Game > New, by the mouse or by Alt+G and Enter, leaves the focus on
    the table, so that the next Tab goes on to the shot counter."""
    def by_mouse():
        page.b.click(*page.centre('[data-name="mnuGame"]'))
        page.wait(lambda: page.b.evaluate("document.querySelector('[data-name=\"mnuNew\"]').checkVisibility()"),
                  "the Game menu", 3)
        page.b.click(*page.centre('[data-name="mnuNew"]'))

    def by_keys():
        page.b.key("g", alt=True)
        page.b.key("Enter")

    bad = []
    for how, choose in (("the mouse", by_mouse), ("Alt+G, Enter", by_keys)):
        page.load()
        page.b.double_click(*page.at_table(*BELOW_WHITE))
        page.wait(lambda: page.state()["ShotCount"] == 1, "the shot", 2)
        choose()
        page.wait(lambda: page.state()["ShotCount"] == 0, f"Game > New by {how}", 2)
        focus = page.b.evaluate(FOCUSED)
        page.b.key("Tab")
        after = page.b.evaluate(FOCUSED)
        if (focus, after) != ("PicBk", "Text1"):
            bad.append(f"by {how} the focus is on {focus!r}, and Tab takes it to {after!r}")
    if bad:
        raise TestFailure("after Game > New: " + "; ".join(bad))


@ps.chromium_only("headless Firefox, whose window never has the focus, turns no synthesized Enter on a "
                  "button into a click, on a bare test page too")
def check_end_box_closes_menus_and_keeps_focus(page, sim):
    """A menu opened while the balls roll closes when the end box opens;
    a double-click on the table behind the box leaves the focus on its OK,
    and Enter answers it with a new game."""
    page.load()
    page.b.double_click(*page.at_table(*LOSES_WHITE))
    page.b.click(*page.centre('[data-name="mnuHelp"]'))
    if not page.b.evaluate("document.querySelector('[data-name=\"mnuAbout\"]').checkVisibility()"):
        raise TestFailure("the Help menu did not open while the balls roll")
    page.wait(lambda: page.dialog_open("endBox"), "the game-end box", 6)
    menus = page.b.evaluate("[...document.querySelectorAll('.popup')].filter(p => p.checkVisibility()).length")
    if menus:
        raise TestFailure("a menu is still open behind the game-end box")
    page.b.double_click(*page.at_table(*BELOW_WHITE))
    time.sleep(0.1)
    focus = page.b.evaluate(FOCUSED)
    if focus != "endOK":
        raise TestFailure(f"after a double-click behind the end box the focus is on {focus!r}, not its OK")
    page.b.key("Enter")
    page.wait(lambda: not page.dialog_open("endBox"), "Enter to answer the end box", 3)
    page.wait(lambda: page.state()["ShotCount"] == 0, "a new game after the end box", 2)
    if page.b.evaluate(FOCUSED) != "PicBk":
        raise TestFailure(f"after the end box the focus is on {page.b.evaluate(FOCUSED)!r}, not the table")


if __name__ == "__main__":
    ps.main([check_double_click_shoots, check_events_announced, check_planned_course_is_the_games, check_plays_from_a_file, check_no_trails_after_a_break, check_f1_instructions_and_escape, check_help_menu_by_keys,
             check_about_box_by_keys, check_lost_white_ball_and_new_game, check_new_game_keeps_focus_on_table,
             check_end_box_closes_menus_and_keeps_focus], __doc__)
