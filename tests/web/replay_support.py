"""What the replay tests of the page share: the Game menu's replay items
driven by real input, a game played by keys and pointer to its game-end
box, and waiting for a replay to play out."""

import json
import math
import time

import page_support as ps
from page_support import TestFailure

BELOW_WHITE = (160, 430)
MESSAGE = "document.querySelector('[data-name=\"pageMessage\"]').textContent"


def menu(page, item):
    """Game > item, chosen with the mouse."""
    page.b.click(*page.centre('[data-name="mnuGame"]'))
    page.wait(lambda: page.b.evaluate(f"document.querySelector('[data-name=\"{item}\"]').checkVisibility()"),
              "the Game menu", 5)
    page.b.click(*page.centre(f'[data-name="{item}"]'))


def message(page):
    return page.b.evaluate(MESSAGE)


def copy_link(page):
    """Game > Copy Replay Link; the link it put on the clipboard."""
    menu(page, "mnuCopyLink")
    page.wait(lambda: message(page), "a line on the copied link", 3)
    if message(page) != "The replay link is on the clipboard.":
        raise TestFailure(f"Copy Replay Link says {message(page)!r}")
    return page.b.clipboard_text()


def replaying(page):
    return page.b.evaluate("window.dulmar.replaying()")


def label_shown(page):
    return page.b.evaluate("document.querySelector('[data-name=\"replayLabel\"]').checkVisibility()")


def count_box_openings(page):
    """From now on, counts in the page each time the game-end box opens. A
    replayed box may be answered within a frame or two of opening, sooner
    than a poll from here can see it."""
    page.b.evaluate("""(() => {
        const box = document.querySelector('dialog[data-name="endBox"]');
        window.testBoxOpenings = 0;
        // A record with no old value is the attribute added: the box opened.
        new MutationObserver(records => {
            window.testBoxOpenings += records.filter(r => r.oldValue === null).length;
        }).observe(box, {attributes: true, attributeFilter: ["open"], attributeOldValue: true});
    })()""")


def box_openings(page):
    return page.b.evaluate("window.testBoxOpenings")


def wait_replay_end(page, timeout=60):
    """Waits until the replay has played out; the state then."""
    page.wait(lambda: not replaying(page), "the replay to play out", timeout, 0.1)
    return page.state()


def fragment(text):
    """A replay's text in a link's fragment, as the format defines it."""
    return text.rstrip("\n").replace(" ", ",").replace("\n", ";")


def same_but_end(link, address, text):
    """Whether link is address with text's recording in its fragment, but
    for the end, which moves on with the game's clock."""
    head, _, frag = link.partition("#")
    return head == address and frag.rsplit(";", 1)[0] == fragment(text).rsplit(";", 1)[0]


def without_end(text):
    """A recording's lines but its last, the end, which moves with the clock."""
    return text.splitlines()[:-1]


def losing_aim(sim, recording, aim, white, reach=120):
    """The move, in whole pixels from aim, to an aim point from which a
    shot ends the game with its box, as the driver plays the recording so
    far and then that shot; None if none in reach. The points looked at lie
    round the white ball's centre `white`, whose shot it is, wherever the
    aim stands."""
    lines = without_end(recording)
    t = int(recording.splitlines()[-1].split()[1]) + 100
    for r in range(20, reach, 15):
        for k in range(24):
            x = round(white[0] + r * math.cos(k * math.pi / 12))
            y = round(white[1] + r * math.sin(k * math.pi / 12))
            dx, dy = round(x - aim[0]), round(y - aim[1])
            x, y = aim[0] + dx, aim[1] + dy
            if not (0 <= x < ps.TABLE_W and 0 <= y < ps.TABLE_H):
                continue
            text = "\n".join(lines + [f"aim {t} {x} {y}", f"shot {t}", f"end {t + 8000}"]) + "\n"
            # The box is up at the end: the white ball lost, or every ball down.
            end = sim.replay(text)
            if not end["balls"][0]["Visible"] or end["BallsLeft"] == 0:
                return dx, dy
    return None


def keys_by(page, dx, dy):
    """Arrow presses that move the aim by (dx, dy): tens with Shift."""
    for d, minus, plus in ((dx, "ArrowLeft", "ArrowRight"), (dy, "ArrowUp", "ArrowDown")):
        key = plus if d > 0 else minus
        for _ in range(abs(d) // 10):
            page.b.key(key, shift=True)
        for _ in range(abs(d) % 10):
            page.b.key(key)


class _Again(Exception):
    """This game went another way than the test needs: play a new one."""


def play_to_the_box(page, sim, attempts=3):
    """Plays a game in the page from its start: a double-click, then while
    the balls roll a key aim and Space, then at rest a shot aimed by keys
    that ends the game with its box, answered with OK. The recording then,
    and the state just after the box. A shot while the balls roll lands
    where real time puts it, so a game may go another way (end early, or
    leave no losing shot in reach): then a new game is played, up to
    `attempts` in all."""
    why = []
    for attempt in range(attempts):
        try:
            return _play_to_the_box(page, sim)
        except _Again as e:
            why.append(str(e))
            if attempt == attempts - 1:
                raise TestFailure(f"{attempts} games went another way: " + "; ".join(why)) from None
            if page.dialog_open("endBox"):
                page.b.click(*page.centre('[data-name="endOK"]'))
                page.wait(lambda: not page.dialog_open("endBox"), "OK to close the box", 3)
            page.b.key("F2")
            page.wait(lambda: page.state()["ShotCount"] == 0, "F2 for a new game", 2)
            page.wait_rest()


def _play_to_the_box(page, sim):
    page.b.double_click(*page.at_table(*BELOW_WHITE))
    page.wait(lambda: page.state()["ShotCount"] == 1, "the first shot", 2)
    time.sleep(0.25)
    page.b.key("ArrowLeft")
    page.b.key("ArrowLeft")
    page.b.key("Space")
    page.wait(lambda: page.state()["ShotCount"] == 2, "Space to shoot while the balls roll", 2)
    if not ps.rolling(page.state()):
        raise _Again("the second shot came after the balls stopped: not a shot while they roll")
    rest = page.wait_rest()
    if page.dialog_open("endBox"):
        raise _Again("the game ended before its last shot")
    aim = (rest["MouseX"], rest["MouseY"])
    white = (rest["balls"][0]["Left"] + ps.BALL / 2, rest["balls"][0]["Top"] + ps.BALL / 2)
    move = losing_aim(sim, page.b.evaluate("window.dulmar.recording()"), aim, white)
    if move is None:
        raise _Again(f"the driver finds no shot round the white ball at {white} that ends the game")
    keys_by(page, *move)
    page.b.key("Space")
    page.wait(lambda: page.dialog_open("endBox"), "the game-end box", 10)
    page.b.click(*page.centre('[data-name="endOK"]'))
    page.wait(lambda: not page.dialog_open("endBox"), "OK to close the box", 3)
    page.wait(lambda: page.state()["ShotCount"] == 0, "the new game after the box", 2)
    text = page.b.evaluate("window.dulmar.recording()")
    if "\nbox " not in text:
        raise TestFailure(f"the recording after the box holds no box:\n{text}")
    return text, page.state()


def open_link(page, link):
    """The page opened afresh at link (from another page: a link that
    differs from the address only in its fragment is no new load)."""
    page.b.navigate("about:blank")
    page.b.navigate(link)
    page.b.settle("window.dulmar.ready")


def expect_one_line(page, start, what):
    line = message(page)
    if not line.startswith(start) or "\n" in line or len(line) < len(start) + 5:
        raise TestFailure(f"{what}: the line under the window is {line!r}, not one line starting {start!r}")
    return line


def dump_line(text):
    return json.loads(text.strip().splitlines()[-1])
