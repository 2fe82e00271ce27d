#!/usr/bin/python3
"""Replays in the Dulmar page, driven by real input: Game > Copy Replay
Link gives the page's address with the game in its fragment, and that link
opened afresh, or put in the fragment of an open page, plays the game to
the state the page had and the driver's `--replay` gives; the table takes
no aim or shot meanwhile and a label says a replay plays; a replay that
arrives while the game-end box is open waits for its answer; a 20-shot
game's link stays under 2,000 characters; Save Replay and Open Replay
round-trip a file; and every bad link or file gives one line under the
window and leaves the game in play as it was.

Usage: page_replay_test.py WEB_DIR [--sim DULMAR_SIM] [--browser chromium|firefox]
"""

import math
import os
import random
import tempfile
import time

import page_support as ps
import replay_support as rs
from page_support import TestFailure

LOSES_WHITE = (60, 320)


def played_game(page):
    """A short game at rest: a pointer shot, and a second by keys while the
    balls roll. Its recording."""
    page.b.double_click(*page.at_table(*rs.BELOW_WHITE))
    page.wait(lambda: page.state()["ShotCount"] == 1, "the shot", 2)
    time.sleep(0.2)
    page.b.key("ArrowDown", shift=True)
    page.b.key("Enter")
    page.wait(lambda: page.state()["ShotCount"] == 2, "Enter to shoot", 2)
    page.wait_rest()
    return page.b.evaluate("window.dulmar.recording()")


def check_link_round_trip(page, sim):
    """The link names the page without a fragment of its own; opened, it
    plays the game to the page's and the driver's state, with the replay
    label shown and the table deaf to the pointer and the keys; the
    address then loses the fragment; put in the fragment of the open page
    it plays again; and when it has played out the player plays on."""
    page.load()
    text = played_game(page)
    page.b.key("ArrowRight")
    played = page.state()
    text = page.b.evaluate("window.dulmar.recording()")
    ps.expect_same_state(sim.replay(text), played, "the driver playing the page's recording", than="before")
    link = rs.copy_link(page)
    address = page.b.url()
    if not rs.same_but_end(link, address, text):
        raise TestFailure(f"the link is {link!r},\n  not the page's address {address!r} with the recording")
    rs.open_link(page, link)
    if not rs.replaying(page) or not rs.label_shown(page):
        raise TestFailure("the page opened with the link plays no replay, or shows no label")
    label = page.value("replayLabel")
    if label != "Replay playing. F2 starts a new game.":
        raise TestFailure(f"the replay label says {label!r}")
    if page.b.evaluate("location.hash") != "":
        raise TestFailure(f"the address keeps the fragment: {page.b.evaluate('location.href')}")
    # The table takes nothing while the replay plays.
    page.b.double_click(*page.at_table(30, 30))
    page.b.key("ArrowUp")
    page.b.key("Space")
    end = rs.wait_replay_end(page)
    ps.expect_same_state(end, played, "after the replay from the link", than="before")
    if rs.label_shown(page):
        raise TestFailure("the replay label stays after the replay")
    page.b.evaluate(f"location.hash = {ps.json.dumps(rs.fragment(text))}")
    page.wait(lambda: rs.replaying(page), "the changed fragment to play", 3)
    ps.expect_same_state(rs.wait_replay_end(page), played, "after the replay from the changed fragment",
                         than="before")
    # Played out: the game goes on from there.
    page.b.key("ArrowUp")
    page.b.key("Space")
    page.wait(lambda: page.state()["ShotCount"] == played["ShotCount"] + 1, "a shot after the replay", 2)


def check_link_from_a_file(page, sim):
    """From a page opened as a file, the link names that file, and plays."""
    page.viewport(1024, 768, 1)
    page.b.open(ready="window.dulmar.ready", from_file=True)
    played_game(page)
    played = page.state()
    text = page.b.evaluate("window.dulmar.recording()")
    link = rs.copy_link(page)
    if not rs.same_but_end(link, page.b.url(from_file=True), text):
        raise TestFailure(f"the link from the file is {link[:120]!r}...")
    rs.open_link(page, link)
    ps.expect_same_state(rs.wait_replay_end(page), played, "after the link to the file", than="before")


def check_f2_ends_a_replay(page, sim):
    page.load()
    # The game's first record comes 2 s after its start, so that F2, pressed
    # as soon as the replay plays, lands before it on a loaded machine too:
    # the new game is then a fresh program's. (After a record it would keep
    # the replayed game's aim point, cue line and ball snapshot.)
    time.sleep(2)
    text = played_game(page)
    page.b.evaluate(f"location.hash = {ps.json.dumps(rs.fragment(text))}")
    page.wait(lambda: rs.replaying(page), "the replay", 3)
    page.b.key("F2")
    time.sleep(0.2)
    if rs.replaying(page) or rs.label_shown(page):
        raise TestFailure("F2 left the replay playing")
    ps.expect_same_state(page.state(), sim.run("dump\n")[0], "the new game after F2", than="driver")


def check_game_ended_by_its_box(page, sim):
    """A game played by keys and the pointer, with a shot while the balls
    roll and ended by its box, replays in the page (its box shown and
    answered as recorded) to the state after the box, as in the driver. A
    link that arrives while the game-end box is open waits for its answer."""
    page.load()
    text, after_box = rs.play_to_the_box(page, sim)
    ps.expect_same_state(sim.replay(text), after_box, "the driver playing the page's game", than="before")
    page.b.double_click(*page.at_table(*LOSES_WHITE))
    page.wait(lambda: page.dialog_open("endBox"), "the game-end box", 6)
    page.b.evaluate(f"location.hash = {ps.json.dumps(rs.fragment(text))}")
    time.sleep(0.3)
    if rs.replaying(page) or not page.dialog_open("endBox"):
        raise TestFailure("a link played while the game-end box was open")
    rs.count_box_openings(page)
    page.b.click(*page.centre('[data-name="endOK"]'))
    page.wait(lambda: rs.replaying(page), "the waiting replay to play after the box", 3)
    end = rs.wait_replay_end(page)
    if rs.box_openings(page) != 1:
        raise TestFailure(f"the replay opened its game-end box {rs.box_openings(page)} times, not once")
    if page.dialog_open("endBox"):
        raise TestFailure("the replay's game-end box stays open after its recorded answer")
    ps.expect_same_state(end, after_box, "after the replay of the game ended by its box", than="before")


def check_twenty_shot_link(page, sim):
    """Twenty gentle shots, each aimed after ten pointer moves, at places
    between pixels: the link stays under 2,000 characters (kept as every
    move, it would not) and plays to the driver's state."""
    page.load()
    rng = random.Random(16)

    def twenty_shots():
        """False if the game ended before the last (shots while the balls
        roll land where the moment decides)."""
        for n in range(20):
            white = page.state()["balls"][0]
            cx, cy = white["Left"] + 8.5, white["Top"] + 8.5
            for _ in range(11):
                a = rng.uniform(0, 6.283)
                r = rng.uniform(12, 24)
                x, y = min(max(cx + r * math.cos(a), 1), 313), min(max(cy + r * math.sin(a), 1), 462)
                page.b.move(*page.at_table(x + 0.37, y + 0.61))
            page.b.double_click(*page.at_table(x, y))
            page.wait(lambda: page.state()["ShotCount"] == n + 1 or page.dialog_open("endBox"), "the shot", 2)
            if page.dialog_open("endBox"):
                page.b.click(*page.centre('[data-name="endOK"]'))
                page.wait(lambda: page.state()["ShotCount"] == 0, "the new game after the box", 3)
                return False
            time.sleep(0.1)
        return True

    if not any(twenty_shots() for _ in range(3)):
        raise TestFailure("three games in a row ended before their twentieth shot: pick another seed")
    page.wait_rest()
    if page.dialog_open("endBox"):
        # Ended by the last shot: the recording is that game, box and all.
        page.b.click(*page.centre('[data-name="endOK"]'))
        page.wait(lambda: page.state()["ShotCount"] == 0, "the new game after the box", 3)
    text = page.b.evaluate("window.dulmar.recording()")
    shots = sum(line.startswith("shot ") for line in text.splitlines())
    link = rs.copy_link(page)
    print(f"  {shots} shots: a link of {len(link)} characters")
    if shots < 20:
        raise TestFailure(f"the recording holds {shots} shots, not 20")
    if len(link) >= 2000:
        raise TestFailure(f"a {shots}-shot game's link is {len(link)} characters long")
    want = sim.replay(text)
    page.b.evaluate(f"location.hash = {ps.json.dumps(link.split('#', 1)[1])}")
    page.wait(lambda: rs.replaying(page), "the link to play", 3)
    ps.expect_same_state(rs.wait_replay_end(page), want, "after the twenty-shot replay")


def check_save_and_open_file(page, sim):
    """Save Replay downloads the recording as game.dulmar; Open Replay with
    that file plays it to the state it was saved in."""
    page.load()
    played_game(page)
    text = page.b.evaluate("window.dulmar.recording()")
    played = page.state()
    with tempfile.TemporaryDirectory() as d:
        name = page.b.download(lambda: rs.menu(page, "mnuSaveReplay"), d)
        path = os.path.join(d, name)
        page.wait(lambda: os.path.exists(path), f"{path} to be written", 5)
        with open(path) as f:
            saved = f.read()
        if name != "game.dulmar" or rs.without_end(saved) != rs.without_end(text):
            raise TestFailure(f"Save Replay wrote {name!r}:\n{saved}\nnot game.dulmar with\n{text}")
        ps.expect_same_state(sim.replay(saved), played, "the driver playing the saved file", than="before")
        page.load()
        page.b.choose_file(lambda: rs.menu(page, "mnuOpenReplay"), path)
        page.wait(lambda: rs.replaying(page), "the opened file to play", 3)
        ps.expect_same_state(rs.wait_replay_end(page), sim.replay(saved), "after the opened file")


# Records, at the moment Save Replay makes its file, where each ball's layer
# stands on the screen (what the compositor shows, in device pixels, null
# when hidden), and never reads the game.
SHOWN_AT_SAVE = """(() => {
  const make = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    window.shownAtSave = [...document.querySelectorAll('.balls canvas')].slice(0, 10).map((c) => {
      const s = getComputedStyle(c);
      const m = new DOMMatrix(s.transform);
      return Number(s.opacity) > 0 ? [m.m41, m.m42] : null;
    });
    return make.call(URL, blob);
  };
})()"""


def check_save_mid_roll_is_the_screen(page, sim):
    """Save Replay while the balls of a break roll saves the game as the
    screen shows it: played by the driver, the file ends with every ball
    where the page showed it at the save, allowing the screen a frame (and
    a tick) behind."""
    page.load()
    page.b.evaluate(SHOWN_AT_SAVE)
    page.b.double_click(*page.at_table(*rs.BELOW_WHITE))
    # Mid-roll, and between two of the page's own updates of the game.
    time.sleep(0.45)
    with tempfile.TemporaryDirectory() as d:
        name = page.b.download(lambda: rs.menu(page, "mnuSaveReplay"), d)
        path = os.path.join(d, name)
        page.wait(lambda: os.path.exists(path) and os.path.getsize(path) > 0, f"{path} to be written", 5)
        with open(path) as f:
            saved = f.read()
    shown = page.b.evaluate("window.shownAtSave")
    end = int(saved.splitlines()[-1].split()[1])

    def places(text):
        state = sim.replay(text)
        return [[math.floor(b["Left"] + 0.5), math.floor(b["Top"] + 0.5)] if b["Visible"] else None
                for b in state["balls"]]

    lines = saved.splitlines()
    if not ps.rolling(sim.replay(saved)):
        raise TestFailure("the balls were at rest at the save: the test saves too late")
    last_record = int(lines[-2].split()[1])
    tried = []
    for behind in range(0, min(60, end - last_record) + 1):
        at = places("\n".join(lines[:-1] + [f"end {end - behind}"]) + "\n")
        if at == shown:
            return
        tried.append((behind, at))
    raise TestFailure(f"saved at game time {end}, the page showed the balls at {shown}; the saved game had them "
                      f"at {tried[0][1]}, and at no time up to 60 ms before")


def many_lines(seed, count):
    """count lines over the table, as a replay's start writes them: (x1, y1, x2, y2, colour)."""
    rng = random.Random(seed)
    colours = ("ffffff", "ff0000", "00ff00", "ffff00", "0000ff")
    return [(rng.randrange(ps.TABLE_W), rng.randrange(ps.TABLE_H), rng.randrange(ps.TABLE_W),
             rng.randrange(ps.TABLE_H), rng.choice(colours)) for _ in range(count)]


def start_with_lines(lines, records):
    return ("dulmar-replay 1\nrules 1\n" + "".join(f"line {x1} {y1} {x2} {y2} {c}\n" for x1, y1, x2, y2, c in lines)
            + records)


# The table's canvas against the table's picture with `lines` drawn over it
# one stroke each, as the desktop draws them, on a canvas of the test's own:
# how many device pixels differ, and the first few.
CANVAS_AGAINST = """(async (lines) => {
  const made = DulmarModule();
  const M = await Promise.resolve(made.ready ?? made);
  const pen = JSON.parse(M.UTF8ToString(M._dm_layout())).linePen;
  const ptr = M._dm_table_picture(devicePixelRatio);
  const w = M._dm_picture_width(), h = M._dm_picture_height(), r = M._dm_picture_ratio();
  const ref = document.createElement('canvas');
  ref.width = w;
  ref.height = h;
  const x = ref.getContext('2d', {alpha: false, willReadFrequently: true});
  x.putImageData(new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, ptr, w * h * 4).slice(), w, h), 0, 0);
  x.setTransform(r, 0, 0, r, 0.5 * r, 0.5 * r);
  x.lineWidth = pen;
  x.lineCap = 'round';
  for (const [x1, y1, x2, y2, c] of lines) {
    x.strokeStyle = '#' + c;
    x.beginPath();
    x.moveTo(x1, y1);
    x.lineTo(x2, y2);
    x.stroke();
  }
  const canvas = document.querySelector('[data-name="PicBk"] canvas');
  if (canvas.width !== w || canvas.height !== h) return {differ: -1, first: [[canvas.width, canvas.height]]};
  // Read through a copy: the page's canvas is not one to read back from.
  const copy = document.createElement('canvas');
  copy.width = w;
  copy.height = h;
  const y = copy.getContext('2d', {alpha: false, willReadFrequently: true});
  y.drawImage(canvas, 0, 0);
  const a = y.getImageData(0, 0, w, h).data, b = x.getImageData(0, 0, w, h).data;
  let differ = 0;
  const first = [];
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      if (++differ <= 4) first.push([(i / 4) % w, Math.floor(i / 4 / w), [a[i], a[i + 1], a[i + 2]],
                                     [b[i], b[i + 1], b[i + 2]]]);
    }
  }
  return {differ, first};
})"""

MARKED = (40, 100, 280, 100, "20c0e0")


def check_many_start_lines(page, sim):
    """A replay whose start holds thousands of lines shows every one as the
    desktop draws them, also where another replay's lines stood before;
    the shot that moves the white ball clears them all, and the table is
    clean again. The first holds 20,000, more than one frame draws: the
    drawing spans frames and is shown whole."""
    page.load()

    def expect_canvas(lines, what):
        got = page.b.evaluate(f"{CANVAS_AGAINST}({ps.json.dumps(lines)})", await_promise=True)
        if got["differ"]:
            raise TestFailure(f"{what}: {got['differ']} device pixels of the table differ from its picture with "
                              f"the lines drawn one by one; (x, y, page, drawn): {got['first']}")

    count = 3000
    first = many_lines(1, 20000)
    rs.open_link(page, page.b.url() + "#" + rs.fragment(start_with_lines(first, "end 300\n")))
    rs.wait_replay_end(page)
    page.after_frames(2)
    expect_canvas(first, "after a replay of its start's lines")
    # As many lines again, others, the marked one drawn last; the shot at
    # 4 s clears them.
    second = many_lines(2, count - 1) + [MARKED]
    text = start_with_lines(second, "aim 4000 160 430\nshot 4000\nend 5000\n")
    page.b.evaluate(f"location.hash = {ps.json.dumps(rs.fragment(text))}")
    page.wait(lambda: rs.replaying(page), "the second replay to play", 5)
    page.after_frames(2)
    if page.state()["ShotCount"] != 0:
        raise TestFailure("the replay's shot came before its lines could be seen: a loaded machine?")
    expect_canvas(second, "the second replay's start")
    shot = page.shot()
    x1, y, x2, _, c = MARKED
    ink = tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))
    off = [(x, shot.in_table(x, y)) for x in range(x1 + 2, x2 - 1, 7) if shot.in_table(x, y) != ink]
    if off:
        raise TestFailure(f"the line last drawn, along table row {y} in {ink}, shows elsewhere as {off[:4]}")
    rs.wait_replay_end(page)
    if page.state()["ShotCount"] != 1:
        raise TestFailure(f"the replay ended after {page.state()['ShotCount']} shots, not 1")
    page.after_frames(2)
    expect_canvas([], "after the shot cleared the lines")
    shot = page.shot()
    stale = [x for x in range(x1 + 2, x2 - 1, 7) if shot.in_table(x, y) == ink]
    if stale:
        raise TestFailure(f"after the shot the cleared line still shows at table row {y}, columns {stale[:6]}")


def bad_inputs(good):
    """(what, bytes, a part of the reason): recordings that must not play."""
    lines = good.splitlines(keepends=True)
    rng = random.Random(7)
    return [
        ("truncated", "".join(lines[:-1]).encode(), "no 'end' line"),
        ("cut mid-line", good[: good.rindex("shot ") + 6].encode(), "line "),
        ("altered", good.replace("shot ", "shot x", 1).encode(), "not a time"),
        ("oversized", good.encode() + b"#" * (10 << 20), "too large"),
        ("binary", bytes(rng.randrange(256) for _ in range(3000)), "not a Dulmar replay"),
        ("a future version", good.replace("dulmar-replay 1", "dulmar-replay 2", 1).encode(), "format 2"),
        ("other rules", good.replace("rules 1", "rules 2", 1).encode(), "rules version 2"),
        ("empty", b"", "empty"),
        ("a line added after the end", "".join(lines + ["aim 1 2 3\n"]).encode(), "more after 'end'"),
    ]


def untouched(page, before, before_text, what):
    """Fails unless the game in play and its recording are as they were."""
    ps.expect_same_state(page.state(), before, what, than="before")
    if rs.replaying(page) or rs.label_shown(page):
        raise TestFailure(f"{what}: a replay plays")
    now = page.b.evaluate("window.dulmar.recording()")
    if rs.without_end(now) != rs.without_end(before_text):
        raise TestFailure(f"{what}: the recording of the game in play changed:\n{now}")


def check_bad_links(page, sim):
    """Each bad recording in the fragment of the open page, and one in the
    link the page opens with: one line under the window, and the game in
    play untouched."""
    page.load()
    good = played_game(page)
    before, before_text = page.state(), good
    for what, data, reason in bad_inputs(good):
        if what == "oversized":
            if page.b.name == "firefox":
                # Firefox refuses an address over a megabyte itself.
                print("  not in firefox: the oversized link, an address Firefox refuses")
                continue
            # Chromium keeps an address to two megabytes: past a replay's limit.
            data = good.encode() + b"x" * (1 << 20)
        frag = "".join(chr(c) if 0x21 <= c < 0x7F and chr(c) not in "%#" else f"%{c:02X}" for c in data)
        frag = frag.replace("%20", ",").replace("%0A", ";") if data.isascii() else frag
        page.b.evaluate("document.querySelector('[data-name=\"pageMessage\"]').textContent = ''")
        page.b.evaluate(f"location.hash = {ps.json.dumps(frag or '%00')}")
        page.wait(lambda: rs.message(page), f"a line on the {what} link", 5)
        line = rs.expect_one_line(page, "Cannot play the replay link: ", f"the {what} link")
        if what != "empty" and reason not in line:
            raise TestFailure(f"the {what} link: {line!r} does not say {reason!r}")
        untouched(page, before, before_text, f"after the {what} link")
    # Opened with a bad link: the new game as ever, and the line.
    rs.open_link(page, page.b.url() + "#dulmar-replay,1;rules,9;end,0")
    rs.expect_one_line(page, "Cannot play the replay link: line 2: recorded with rules version 9", "opened so")
    ps.expect_same_state(page.state(), sim.run("dump\n")[0], "the page opened with a bad link")


def check_bad_files(page, sim):
    """Each bad recording chosen with Open Replay: one line naming the file
    under the window, and the game in play untouched."""
    page.load()
    good = played_game(page)
    before = page.state()
    with tempfile.TemporaryDirectory() as d:
        for what, data, reason in bad_inputs(good):
            path = os.path.join(d, what.replace(" ", "-") + ".dulmar")
            with open(path, "wb") as f:
                f.write(data)
            page.b.evaluate("document.querySelector('[data-name=\"pageMessage\"]').textContent = ''")
            page.b.choose_file(lambda: rs.menu(page, "mnuOpenReplay"), path)
            page.wait(lambda: rs.message(page), f"a line on the {what} file", 5)
            line = rs.expect_one_line(page, f"Cannot open '{os.path.basename(path)}': ", f"the {what} file")
            if reason not in line:
                raise TestFailure(f"the {what} file: {line!r} does not say {reason!r}")
            untouched(page, before, good, f"after the {what} file")


if __name__ == "__main__":
    ps.main([check_link_round_trip, check_link_from_a_file, check_f2_ends_a_replay, check_game_ended_by_its_box, check_twenty_shot_link,
             check_save_and_open_file, check_save_mid_roll_is_the_screen, check_many_start_lines, check_bad_links, check_bad_files], __doc__)
