#!/usr/bin/env python3
"""Independent model of the Dulmar table rules and of the dulmar-sim script
language, written from the rules and the driver's description alone.

Reads a script on standard input, writes message boxes and dumps as JSON
lines on standard output, exactly as the driver should.  A bad line stops the
script with "dulmar-sim: line K: REASON" on standard error and status 2.

Number handling follows the rules: 16-bit integer variables, 32-bit float
variables, every intermediate in double precision (Python floats) and each
result rounded to the type of the variable it is stored in.
"""

import math
import re
import struct
import sys

# ---------------------------------------------------------------------------
# Number types

FLT_MAX = struct.unpack('f', struct.pack('I', 0x7F7FFFFF))[0]
# Halfway between FLT_MAX and the next power of two: at or above it a double
# rounds to infinity when stored as float.
FLT_OVERFLOW = 2.0 ** 128 - 2.0 ** 103

I16_MIN, I16_MAX = -32768, 32767


def f32(x):
    """Round a double to the nearest 32-bit float (ties to even)."""
    x = float(x)
    try:
        return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError:
        if abs(x) >= FLT_OVERFLOW:
            return math.copysign(math.inf, x)
        return math.copysign(FLT_MAX, x)


def sat16(v):
    """Counters hold at the ends of the 16-bit range instead of wrapping
    (the project's choice where the rules leave overflow open)."""
    if v > I16_MAX:
        return I16_MAX
    if v < I16_MIN:
        return I16_MIN
    return v


def round16(x):
    """Store a double into a 16-bit integer: nearest whole number, an exact
    half to the even neighbour; beyond the range the value is held at the
    range's end."""
    x = float(x)
    if x != x:
        return 0
    if x >= I16_MAX:
        return I16_MAX
    if x <= I16_MIN:
        return I16_MIN
    return sat16(round(x))  # Python's round() on a float is half-to-even


def fmt_float(x):
    # JSON has no NaN or infinity: the driver writes them as strings.
    if math.isnan(x):
        return '"nan"'
    if math.isinf(x):
        return '"inf"' if x > 0 else '"-inf"'
    return '%.9g' % x


def fdiv(a, b):
    """IEEE double division (a zero divisor gives an infinity or NaN)."""
    try:
        return a / b
    except ZeroDivisionError:
        if a != a or a == 0:
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)


# ---------------------------------------------------------------------------
# Table geometry

RACK = {
    1: (152, 360), 2: (128, 264), 3: (160, 280), 4: (144, 232),
    5: (176, 248), 6: (152, 256), 7: (144, 272), 8: (136, 248),
    9: (168, 264), 10: (160, 240),
}

PARKING = {1: (32, 40), 2: (264, 40), 3: (26, 226), 4: (270, 222),
           5: (32, 416), 6: (264, 416)}


def on_top_or_bottom_cushion(L, T):
    return (48 < L < 252 and T <= 48) or (48 < L < 252 and T >= 408)


def on_side_cushion(L, T):
    return ((52 < T < 220 and L <= 40) or (238 < T < 404 and L <= 40) or
            (52 < T < 220 and L >= 256) or (238 < T < 404 and L >= 256))


def in_pocket_zone(p, L, T):
    if p == 1:
        return L <= 48 and T <= 52
    if p == 2:
        return L >= 252 and T <= 52
    if p == 3:
        return 220 <= T <= 238 and L <= 40
    if p == 4:
        return 220 <= T <= 238 and L >= 256
    if p == 5:
        return T >= 404 and L <= 48
    if p == 6:
        return T >= 404 and L >= 252
    return False


INFO_TEXT_1 = "Double-click behind the white ball to shoot. "
INFO_TEXT_2 = "Distance from the ball increases shot strength and length."
WHITE_GONE_1 = "The white ball is gone!!! "
WHITE_GONE_2 = "Click OK to start a new game."
BLACK_GONE_1 = "The black ball is gone!!! "
BLACK_GONE_2 = "Select New Game from the menu or press F2 to start a new game."
TITLE = "Dulmar"


# ---------------------------------------------------------------------------
# Window-system stand-ins

class Timer:
    """A periodic timer on the virtual clock.

    due is the instant of its next tick, or None when it will not fire
    (disabled, or enabled with period 0)."""

    def __init__(self):
        self.enabled = False
        self.interval = 0
        self.due = None

    def enable(self, now):
        if self.enabled:
            return  # a running timer keeps its schedule
        self.enabled = True
        # A stopped timer started now first fires one period later; with
        # period 0 it never fires.
        self.due = now + self.interval if self.interval > 0 else None

    def disable(self):
        self.enabled = False
        self.due = None

    def set_interval(self, ms, now):
        old = self.interval
        self.interval = ms
        if not self.enabled:
            return
        if ms <= 0:
            self.due = None
        elif old <= 0:
            # enabled with no period until now: first tick one period later
            self.due = now + ms
        # else: a running timer's schedule is left alone


class Shape:
    def __init__(self):
        self.left = 0.0
        self.top = 0.0
        self.visible = True


class NewGameStarted(Exception):
    """Ends the tick that started a new game."""


# ---------------------------------------------------------------------------
# The game

class Game:
    def __init__(self):
        self.out = []                 # printed lines
        self.now = 0                  # virtual time, ms
        self.shapes = {n: Shape() for n in range(1, 11)}
        self.timers = {n: Timer() for n in range(1, 11)}
        self.lines = []               # drawn cue lines
        self.text1 = ''
        self.text2 = ''
        self.lblinfo = ''
        self.pocket_flag = {(n, p): 0 for n in range(2, 11) for p in range(1, 7)}
        self.shot_count = 0
        self.balls_left = 0
        self.damping = 0
        self.move_ticks = {n: 0 for n in range(1, 11)}
        self.pocket_ticks = {n: 0 for n in range(1, 11)}
        self.mouse_x = 0.0
        self.mouse_y = 0.0
        self.ball_x = {n: (0 if n == 5 else 0.0) for n in range(1, 11)}
        self.ball_y = {n: (0 if n == 5 else 0.0) for n in range(1, 11)}
        self.vel_x = {n: 0.0 for n in range(1, 11)}
        self.vel_y = {n: 0.0 for n in range(1, 11)}
        self.pair = {}                # (a, b) -> [dx, dy, dist]
        self.form_load()

    # -- stores into typed variables ---------------------------------------

    def store_ball_xy(self, n, x, y):
        if n == 5:
            self.ball_x[n] = round16(x)
            self.ball_y[n] = round16(y)
        else:
            self.ball_x[n] = f32(x)
            self.ball_y[n] = f32(y)

    def store_ball_x(self, n, x):
        self.ball_x[n] = round16(x) if n == 5 else f32(x)

    def store_ball_y(self, n, y):
        self.ball_y[n] = round16(y) if n == 5 else f32(y)

    # -- start-up and new game ---------------------------------------------

    def form_load(self):
        for n in range(1, 11):
            self.timers[n].disable()
        for n in range(1, 11):
            self.move_ticks[n] = 0
            self.pocket_ticks[n] = 0
        for k in self.pocket_flag:
            self.pocket_flag[k] = 0
        self.shot_count = 0
        self.balls_left = 9
        self.damping = 1
        self.lblinfo = INFO_TEXT_1
        self.lblinfo = self.lblinfo + INFO_TEXT_2
        self.new_game()

    def new_game(self):
        for n in range(1, 11):
            self.timers[n].disable()
        for n in range(1, 11):
            self.move_ticks[n] = 0
        for n in range(1, 11):
            self.pocket_ticks[n] = 0
        for k in self.pocket_flag:
            self.pocket_flag[k] = 0
        self.lblinfo = INFO_TEXT_1
        self.lblinfo = self.lblinfo + INFO_TEXT_2
        for n in range(1, 11):
            L, T = RACK[n]
            self.shapes[n].left = f32(L)
            self.shapes[n].top = f32(T)
            self.shapes[n].visible = True
        self.shot_count = 0
        self.balls_left = 9
        self.damping = 1
        self.text1 = 'Shots : %d' % self.shot_count
        self.text2 = 'Balls left : %d' % self.balls_left

    def message_box(self, text):
        # The driver answers every box with OK at once; no tick runs while
        # it is open, so showing it is just a printed line.
        self.out.append('{"message": %s, "title": %s}' % (
            json_str(text), json_str(TITLE)))

    # -- aiming and the shot -------------------------------------------------

    def mouse_move(self, x, y):
        self.mouse_x = f32(x)
        self.mouse_y = f32(y)

    def dblclick(self):
        for n in range(1, 11):
            self.pocket_ticks[n] = 0
        for n in range(1, 11):
            self.timers[n].disable()
        self.damping = 1
        self.shot_count = sat16(self.shot_count + 1)
        self.text1 = 'Shots : %d' % self.shot_count
        s = self.shapes[1]
        self.ball_x[1] = f32(s.left)
        self.ball_y[1] = f32(s.top)
        self.vel_x[1] = f32(math.floor((self.ball_x[1] + 8.5 - self.mouse_x) / 5))
        self.vel_y[1] = f32(math.floor((self.ball_y[1] + 8.5 - self.mouse_y) / 5))
        if self.vel_x[1] < 10 and self.vel_y[1] < 10:
            self.damping = 2
        self.lines.append([self.mouse_x, self.mouse_y,
                           f32(self.ball_x[1] + 8.5), f32(self.ball_y[1] + 8.5)])
        self.timers[1].set_interval(20, self.now)
        self.timers[1].enable(self.now)

    # -- the ball step --------------------------------------------------------

    def ball_tick(self, n):
        try:
            self._ball_step(n)
        except NewGameStarted:
            pass

    def _ball_step(self, n):
        shape = self.shapes[n]
        timer = self.timers[n]

        # 1. motion time
        self.move_ticks[n] = sat16(self.move_ticks[n] + 1)
        if n == 1 and self.move_ticks[1] == 1:
            self.lines = []  # the erasing tick of the white ball
        bound = f32(fdiv(180.0, float(self.damping)))
        if self.move_ticks[n] >= bound:
            timer.disable()
            self.move_ticks[n] = 0
            self.vel_x[n] = 0.0
            self.vel_y[n] = 0.0

        # 2. cushions, both tests on the position as read at the time
        if on_top_or_bottom_cushion(shape.left, shape.top):
            self.vel_y[n] = f32(-self.vel_y[n] * 0.8)
        if on_side_cushion(shape.left, shape.top):
            self.vel_x[n] = f32(-self.vel_x[n] * 0.8)

        # 3. pockets, each test reading the position afresh
        for p in range(1, 7):
            if not in_pocket_zone(p, shape.left, shape.top):
                continue
            px, py = PARKING[p]
            shape.left = f32(px)
            shape.top = f32(py)
            if not timer.enabled:
                timer.enable(self.now)
            self.pocket_ticks[n] = sat16(self.pocket_ticks[n] + 1)
            if n == 1:
                if self.pocket_ticks[1] >= 50:
                    self._lose_white_ball()
            elif self.pocket_ticks[n] >= 50 and self.pocket_flag[(n, p)] == 0:
                self._count_ball(n, p)

        # 4. contacts
        self.check_contacts(n)

        # 5. movement, from the snapshot and the velocity the contacts left
        nx = self.ball_x[n] + self.vel_x[n] * 0.8
        ny = self.ball_y[n] + self.vel_y[n] * 0.8
        self.store_ball_xy(n, nx, ny)
        shape.left = f32(self.ball_x[n])
        shape.top = f32(self.ball_y[n])

        # 6. clamp onto the cushion lines, each test on the current position
        if 48 < shape.left < 252 and shape.top < 48:
            shape.top = 48.0
        if 48 < shape.left < 252 and shape.top > 408:
            shape.top = 408.0
        if 52 < shape.top < 220 and shape.left < 40:
            shape.left = 40.0
        if 238 < shape.top < 404 and shape.left < 40:
            shape.left = 40.0
        if 52 < shape.top < 220 and shape.left > 256:
            shape.left = 256.0
        if 238 < shape.top < 404 and shape.left > 256:
            shape.left = 256.0

    def _lose_white_ball(self):
        self.shapes[1].visible = False
        self.timers[1].disable()
        self.pocket_ticks[1] = 0
        self.text2 = 'Balls left : %d' % self.balls_left
        self.lblinfo = WHITE_GONE_1
        self.lblinfo = self.lblinfo + WHITE_GONE_2
        self.message_box("Please try again!")
        self.new_game()
        raise NewGameStarted()

    def _count_ball(self, n, p):
        self.shapes[n].visible = False
        self.timers[n].disable()
        self.pocket_ticks[n] = 0
        self.balls_left = sat16(self.balls_left - 1)
        self.text2 = 'Balls left : %d' % self.balls_left
        self.pocket_flag[(n, p)] = 1
        if n == 6:
            self.lblinfo = BLACK_GONE_1
            self.lblinfo = self.lblinfo + BLACK_GONE_2
            if self.balls_left == 0:
                self.message_box("You Won!!!")
                self.new_game()
                raise NewGameStarted()

    def check_contacts(self, n):
        for m in range(1, 11):
            s = self.shapes[m]
            self.store_ball_x(m, s.left)
            self.store_ball_y(m, s.top)
        for m in range(1, 11):
            if m == n:
                continue
            a, b = min(n, m), max(n, m)
            dx = f32(self.ball_x[a] - self.ball_x[b])
            dy = f32(self.ball_y[a] - self.ball_y[b])
            dist = f32(math.sqrt(dx * dx + dy * dy))
            self.pair[(a, b)] = [dx, dy, dist]
            if not dist <= 17:
                continue
            if m < n and self.timers[m].enabled:
                continue
            self.damping = sat16(self.damping + 1)
            if self.shot_count == 1:
                self.damping = 4
            d = float(self.damping)
            ddx = self.ball_x[a] - self.ball_x[b]
            ddy = self.ball_y[a] - self.ball_y[b]
            self.vel_x[a] = f32(fdiv(ddx, d))
            self.vel_y[a] = f32(fdiv(ddy, d))
            self.vel_x[b] = f32(fdiv(-ddx, d))
            self.vel_y[b] = f32(fdiv(-ddy, d))
            self.timers[m].set_interval(20, self.now)
            self.timers[m].enable(self.now)

    # -- virtual time ------------------------------------------------------------

    def run(self, ms):
        end = self.now + ms
        while True:
            dues = [t.due for t in self.timers.values()
                    if t.enabled and t.due is not None]
            if not dues:
                break
            t = min(dues)
            if t > end:
                break
            self.now = t
            for n in range(1, 11):
                tm = self.timers[n]
                # re-checked for each ball: an earlier tick of this instant
                # may have stopped this timer
                if tm.enabled and tm.due == t:
                    tm.due = t + tm.interval
                    self.ball_tick(n)
        self.now = end

    # -- dump ----------------------------------------------------------------------

    def dump(self):
        parts = []
        parts.append('"time": %d' % self.now)
        parts.append('"ShotCount": %d' % self.shot_count)
        parts.append('"BallsLeft": %d' % self.balls_left)
        parts.append('"Damping": %d' % self.damping)
        parts.append('"MouseX": %s' % fmt_float(self.mouse_x))
        parts.append('"MouseY": %s' % fmt_float(self.mouse_y))
        parts.append('"Text1": %s' % json_str(self.text1))
        parts.append('"Text2": %s' % json_str(self.text2))
        parts.append('"lblinfo": %s' % json_str(self.lblinfo))
        parts.append('"Lines": [%s]' % ', '.join(
            '[%s]' % ', '.join(fmt_float(v) for v in ln) for ln in self.lines))
        balls = []
        for n in range(1, 11):
            s, t = self.shapes[n], self.timers[n]
            bx = ('%d' % self.ball_x[n]) if n == 5 else fmt_float(self.ball_x[n])
            by = ('%d' % self.ball_y[n]) if n == 5 else fmt_float(self.ball_y[n])
            balls.append(
                '{"Left": %s, "Top": %s, "Visible": %s, "Timer": %s, '
                '"Interval": %d, "MoveTicks": %d, "PocketTicks": %d, '
                '"VelX": %s, "VelY": %s, "BallX": %s, "BallY": %s}' % (
                    fmt_float(s.left), fmt_float(s.top),
                    'true' if s.visible else 'false',
                    'true' if t.enabled else 'false',
                    t.interval, self.move_ticks[n], self.pocket_ticks[n],
                    fmt_float(self.vel_x[n]), fmt_float(self.vel_y[n]), bx, by))
        parts.append('"balls": [%s]' % ', '.join(balls))
        flags = []
        for n in range(2, 11):
            flags.append('[%s]' % ', '.join(
                '%d' % self.pocket_flag[(n, p)] for p in range(1, 7)))
        parts.append('"PocketFlag": [%s]' % ', '.join(flags))
        self.out.append('{' + ', '.join(parts) + '}')


def json_str(s):
    out = ['"']
    for ch in s:
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ord(ch) < 0x20:
            out.append('\\u%04x' % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return ''.join(out)


# ---------------------------------------------------------------------------
# Script language

class ScriptError(Exception):
    pass


INT_RE = re.compile(r'^[+-]?[0-9]+$')
FLOAT_RE = re.compile(r'^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$')
MAX_RUN_MS = 86400000  # a day per line
END_OF_TIME_MS = 2 ** 53


def parse_int16(word):
    if not INT_RE.match(word):
        raise ScriptError('not a 16-bit integer: %r' % word)
    v = int(word)
    if v < I16_MIN or v > I16_MAX:
        raise ScriptError('integer out of range: %s' % word)
    return v


def parse_float(word):
    if not FLOAT_RE.match(word):
        raise ScriptError('not a number: %r' % word)
    return float(word)  # read as a double


def parse_ball(word, lo=1):
    if not INT_RE.match(word):
        raise ScriptError('not a ball number: %r' % word)
    v = int(word)
    if v < lo or v > 10:
        raise ScriptError('ball out of range %d to 10: %s' % (lo, word))
    return v


def parse_pocket(word):
    if not INT_RE.match(word):
        raise ScriptError('not a pocket number: %r' % word)
    v = int(word)
    if v < 1 or v > 6:
        raise ScriptError('pocket out of range 1 to 6: %s' % word)
    return v


def parse_ms(word):
    if not INT_RE.match(word):
        raise ScriptError('not a whole number: %r' % word)
    v = int(word)
    if v < 0 or v > MAX_RUN_MS:
        raise ScriptError('milliseconds out of range: %s' % word)
    return v


def need(words, count):
    if len(words) != count:
        raise ScriptError('expected %d words, got %d' % (count, len(words)))


def execute(game, line):
    words = line.split()
    if not words or words[0].startswith('#'):
        return
    cmd = words[0]
    if cmd == 'new':
        need(words, 1)
        game.new_game()
    elif cmd == 'mouse':
        need(words, 3)
        x, y = parse_float(words[1]), parse_float(words[2])
        game.mouse_move(x, y)
    elif cmd == 'dblclick':
        need(words, 1)
        game.dblclick()
    elif cmd == 'tick':
        need(words, 2)
        game.ball_tick(parse_ball(words[1]))
    elif cmd == 'run':
        need(words, 2)
        ms = parse_ms(words[1])
        if game.now + ms > END_OF_TIME_MS:
            raise ScriptError('virtual time past 2^53 ms')
        game.run(ms)
    elif cmd == 'place':
        need(words, 4)
        n = parse_ball(words[1])
        L, T = parse_float(words[2]), parse_float(words[3])
        game.shapes[n].left = f32(L)
        game.shapes[n].top = f32(T)
    elif cmd in ('show', 'hide'):
        need(words, 2)
        game.shapes[parse_ball(words[1])].visible = (cmd == 'show')
    elif cmd == 'timer':
        need(words, 3)
        n = parse_ball(words[1])
        if words[2] == 'on':
            game.timers[n].set_interval(20, game.now)
            game.timers[n].enable(game.now)
        elif words[2] == 'off':
            game.timers[n].disable()
        else:
            raise ScriptError('expected on or off: %r' % words[2])
    elif cmd == 'set':
        do_set(game, words)
    elif cmd == 'dump':
        need(words, 1)
        game.dump()
    else:
        raise ScriptError('unknown command %r' % cmd)


def do_set(game, words):
    if len(words) < 2:
        raise ScriptError('set needs a name')
    name = words[1]
    if name in ('ShotCount', 'BallsLeft', 'Damping'):
        need(words, 3)
        v = parse_int16(words[2])
        if name == 'ShotCount':
            game.shot_count = v
        elif name == 'BallsLeft':
            game.balls_left = v
        else:
            game.damping = v
    elif name in ('MouseX', 'MouseY'):
        need(words, 3)
        v = f32(parse_float(words[2]))
        if name == 'MouseX':
            game.mouse_x = v
        else:
            game.mouse_y = v
    elif name in ('MoveTicks', 'PocketTicks'):
        need(words, 4)
        n = parse_ball(words[2])
        v = parse_int16(words[3])
        (game.move_ticks if name == 'MoveTicks' else game.pocket_ticks)[n] = v
    elif name in ('VelX', 'VelY'):
        need(words, 4)
        n = parse_ball(words[2])
        v = f32(parse_float(words[3]))
        (game.vel_x if name == 'VelX' else game.vel_y)[n] = v
    elif name in ('BallX', 'BallY'):
        need(words, 4)
        n = parse_ball(words[2])
        v = parse_float(words[3])
        if n == 5:
            # Ball 5's pair is a 16-bit integer variable: a value whose nearest
            # whole number lies outside that range is a line the driver
            # cannot read ("an integer out of its 16-bit range").
            r = round(v)
            if r < I16_MIN or r > I16_MAX:
                raise ScriptError('16-bit integer out of range: %s' % words[3])
        if name == 'BallX':
            game.store_ball_x(n, v)
        else:
            game.store_ball_y(n, v)
    elif name == 'PocketFlag':
        need(words, 5)
        n = parse_ball(words[2], lo=2)
        p = parse_pocket(words[3])
        game.pocket_flag[(n, p)] = parse_int16(words[4])
    else:
        raise ScriptError('unknown variable %r' % name)


def run_script(text):
    """Runs a whole script. Returns (stdout, stderr, status)."""
    game = Game()
    err = ''
    status = 0
    for k, line in enumerate(text.split('\n'), start=1):
        try:
            execute(game, line)
        except ScriptError as e:
            err = 'dulmar-sim: line %d: %s\n' % (k, e)
            status = 2
            break
    out = ''.join(s + '\n' for s in game.out)
    return out, err, status


def main():
    text = sys.stdin.read()
    if text.endswith('\n'):
        text = text[:-1]
    out, err, status = run_script(text)
    sys.stdout.write(out)
    sys.stderr.write(err)
    sys.exit(status)


if __name__ == '__main__':
    main()
