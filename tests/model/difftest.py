#!/usr/bin/env python3
"""Differential tester: random dulmar-sim scripts run through the driver and
through the independent model in model.py; every output line must agree.

    python3 difftest.py PATH_TO_DULMAR_SIM [--games N] [--seed S] [--all]

Dumps are compared after parsing: integers and strings exactly, floats as
the exact 32-bit values (bit patterns, so the sign of zero counts too).
For a bad line the exit status and the "dulmar-sim: line K: " prefix on
standard error must agree, and so must everything printed before it.

Exits 0 with a one-line summary when nothing differs; otherwise prints the
first difference, saves its script for reproduction and exits 1.
"""

import argparse
import json
import multiprocessing
import os
import random
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402

# ---------------------------------------------------------------------------
# Script generation

PICTURE_W, PICTURE_H = 315, 464

# Coordinates where the table's tests change their answer, with neighbours.
EDGE_L = [40, 48, 252, 256]
EDGE_T = [48, 52, 220, 238, 404, 408]

MALFORMED = [
    'foo', 'dumpx', 'new 1', 'dump 3', 'dblclick x', 'mouse 3',
    'mouse 1 2 3', 'mouse 1e3 5', 'mouse abc 3', 'tick 0', 'tick 11',
    'tick', 'tick abc', 'place 0 1 2', 'place 11 1 2', 'place 3 1',
    'place 3 1e2 5', 'show 0', 'hide 11', 'show', 'timer 3 maybe',
    'timer 3', 'timer 11 on', 'timer 0 off', 'set ShotCount 40000',
    'set ShotCount -32769', 'set Damping 1e3', 'set BallsLeft abc',
    'set BallsLeft 5.0', 'set VelX 3 1e3', 'set VelX 3 abc', 'set VelX 3',
    'set VelX 0 1', 'set VelY 11 1', 'set MoveTicks 1 40000',
    'set PocketTicks 11 3', 'set PocketTicks 2 32768',
    'set PocketFlag 5 7 1', 'set PocketFlag 5 0 1', 'set PocketFlag 11 1 1',
    'set PocketFlag 1 1 1', 'set PocketFlag 5 3 40000',
    'set PocketFlag 5 3', 'set Nope 3', 'set', 'set ShotCount',
    'set ShotCount 1 2', 'set BallX 3 4 5', 'run abc', 'run 1.5', 'run -5',
    'run', 'run 1e3', 'run 20 20', 'set MouseX 1e1', 'set MouseX',
    'set Damping 0x10', 'set BallX 5 40000.0', 'set BallY 5 32767.5',
    'set BallX 5 -32768.6', 'run 86400001', 'run 31536000000',
]


def fnum(rng, x, halves=False):
    """A decimal without exponent, sometimes with a fraction."""
    r = rng.random()
    if halves and r < 0.3:
        return '%d.5' % int(x) if x >= 0 else '-%d.5' % int(-x)
    if r < 0.3:
        return '%d' % round(x)
    if r < 0.6:
        return '%.1f' % x
    if r < 0.85:
        return '%.2f' % x
    return '%.4f' % x


class Gen:
    def __init__(self, rng):
        self.rng = rng
        self.game = model.Game()
        self.lines = []

    def emit(self, line):
        self.lines.append(line)
        model.execute(self.game, line)

    def maybe_dump(self, p=0.8):
        if self.rng.random() < p:
            self.emit('dump')

    def any_timer(self):
        return any(t.enabled and t.due is not None
                   for t in self.game.timers.values())

    def run_until_still(self, chunk=None, limit=12):
        for _ in range(limit):
            if not self.any_timer():
                break
            self.emit('run %d' % (chunk or self.rng.choice([500, 1000, 1500, 3600])))
            self.maybe_dump(0.5)

    def rand_run(self):
        rng = self.rng
        r = rng.random()
        if r < 0.3:
            ms = 20 * rng.randint(1, 5)
        elif r < 0.45:
            ms = rng.randint(0, 60)
        elif r < 0.75:
            ms = rng.randint(100, 1200)
        else:
            ms = rng.randint(1500, 5000)
        self.emit('run %d' % ms)

    # -- episodes -----------------------------------------------------------

    def ep_shot(self):
        """Aim from behind the white ball at a ball or a pocket and shoot."""
        rng, g = self.rng, self.game
        cx = g.shapes[1].left + 8.5
        cy = g.shapes[1].top + 8.5
        r = rng.random()
        if r < 0.6:
            m = rng.randint(2, 10)
            tx, ty = g.shapes[m].left + 8.5, g.shapes[m].top + 8.5
        elif r < 0.85:
            px, py = model.PARKING[rng.randint(1, 6)]
            tx, ty = px + 8.5, py + 8.5
        else:
            tx, ty = rng.uniform(0, PICTURE_W), rng.uniform(0, PICTURE_H)
        dx, dy = tx - cx, ty - cy
        d = (dx * dx + dy * dy) ** 0.5 or 1.0
        dist = rng.choice([rng.uniform(0, 20), rng.uniform(20, 80),
                           rng.uniform(50, 250)])
        mx = cx - dx / d * dist + rng.uniform(-2, 2)
        my = cy - dy / d * dist + rng.uniform(-2, 2)
        mx = min(max(mx, 0), PICTURE_W)
        my = min(max(my, 0), PICTURE_H)
        for _ in range(rng.randint(0, 2)):
            self.emit('mouse %s %s' % (fnum(rng, rng.uniform(0, PICTURE_W)),
                                       fnum(rng, rng.uniform(0, PICTURE_H))))
        self.emit('mouse %s %s' % (fnum(rng, mx), fnum(rng, my)))
        self.emit('dblclick')
        self.maybe_dump(0.6)
        r = rng.random()
        if r < 0.4:
            self.run_until_still()
        elif r < 0.7:
            for _ in range(rng.randint(1, 6)):
                self.rand_run()
                self.maybe_dump(0.7)
        else:
            for _ in range(rng.randint(1, 10)):
                self.emit('run 20')
                self.maybe_dump(0.9)

    def ep_pocket(self, ball=None, zone_inside=None):
        """A ball rolling into or sitting in a pocket zone."""
        rng = self.rng
        n = ball or rng.randint(1, 10)
        p = rng.randint(1, 6)
        px, py = model.PARKING[p]
        inside = rng.random() < 0.5 if zone_inside is None else zone_inside
        if inside:
            L, T = px + rng.uniform(-6, 6), py + rng.uniform(-4, 4)
            if p in (3, 4):
                T = rng.uniform(220, 238)
        else:
            L, T = px + rng.uniform(-25, 25), py + rng.uniform(-25, 25)
        self.emit('place %d %s %s' % (n, fnum(rng, L, True), fnum(rng, T, True)))
        vx = (px - L) / rng.uniform(2, 8) + rng.uniform(-1, 1)
        vy = (py - T) / rng.uniform(2, 8) + rng.uniform(-1, 1)
        if rng.random() < 0.3:
            vx, vy = 0, 0
        self.emit('set VelX %d %s' % (n, fnum(rng, vx, True)))
        self.emit('set VelY %d %s' % (n, fnum(rng, vy, True)))
        if rng.random() < 0.3:
            self.emit('set PocketTicks %d %d' % (n, rng.choice([0, 45, 48, 49, 50, 32766])))
        if rng.random() < 0.2:
            self.emit('set MoveTicks %d %d' % (n, rng.choice([0, 1, 89, 170, 179, 32766])))
        self.emit('timer %d on' % n)
        self.maybe_dump(0.4)
        for _ in range(rng.randint(1, 4)):
            self.emit('run %d' % rng.choice([20, 40, 200, 980, 1000, 1020, 1100, 2000]))
            self.maybe_dump(0.8)

    def ep_loss(self):
        self.ep_pocket(ball=1, zone_inside=True)
        self.emit('run 1100')
        self.maybe_dump(0.9)

    def ep_black(self):
        rng = self.rng
        self.emit('set BallsLeft %d' % rng.choice([1, 1, 1, 2, 3, 0, -1, 9]))
        if rng.random() < 0.3:
            self.emit('set PocketFlag 6 %d %d' % (rng.randint(1, 6), rng.choice([0, 1])))
        self.ep_pocket(ball=6, zone_inside=rng.random() < 0.8)
        if rng.random() < 0.5:
            # a second object ball sinking in step with the black one
            m = rng.choice([2, 3, 4, 5, 7, 8, 9, 10])
            p = rng.randint(1, 6)
            px, py = model.PARKING[p]
            self.emit('place %d %d %d' % (m, px, py))
            self.emit('set VelX %d 0' % m)
            self.emit('set VelY %d 0' % m)
            self.emit('timer %d on' % m)
        self.emit('run %d' % rng.choice([1000, 1020, 1100, 2000]))
        self.maybe_dump(0.9)

    def ep_pair(self):
        """Two balls held at one parking point keep striking each other."""
        rng = self.rng
        a, b = rng.sample(range(1, 11), 2)
        p = rng.randint(1, 6)
        px, py = model.PARKING[p]
        for n in (a, b):
            self.emit('place %d %s %s' % (n, fnum(rng, px + rng.uniform(-3, 3), True),
                                         fnum(rng, py + rng.uniform(-3, 3), True)))
            if rng.random() < 0.5:
                self.emit('set VelX %d 0' % n)
                self.emit('set VelY %d 0' % n)
        if rng.random() < 0.3:
            self.emit('set Damping %d' % rng.choice([32760, 32766, 32767, 100]))
        if rng.random() < 0.3:
            self.emit('set ShotCount 1')
        self.emit('timer %d on' % a)
        if rng.random() < 0.5:
            self.emit('timer %d on' % b)
        for _ in range(rng.randint(1, 4)):
            self.emit('run %d' % rng.choice([20, 60, 500, 1000, 1100]))
            self.maybe_dump(0.9)

    def ep_set(self):
        rng = self.rng
        n = rng.randint(1, 10)
        choice = rng.randrange(12)
        if choice == 0:
            self.emit('set Damping %d' % rng.choice(
                list(range(1, 41)) + [0, 179, 180, 181, 32766, 32767]))
        elif choice == 1:
            self.emit('set ShotCount %d' % rng.choice([0, 1, 1, 2, 5, 32766, 32767, -1]))
        elif choice == 2:
            self.emit('set BallsLeft %d' % rng.choice([1, 2, 0, -1, 9, -32768, -32767]))
        elif choice == 3:
            self.emit('set %s %s' % (rng.choice(['MouseX', 'MouseY']),
                                     fnum(rng, rng.uniform(-20, 480))))
        elif choice == 4:
            self.emit('set MoveTicks %d %d' % (n, rng.choice(
                [0, 1, 44, 45, 89, 90, 179, 180, 32766, 32767, -5])))
        elif choice == 5:
            self.emit('set PocketTicks %d %d' % (n, rng.choice(
                [0, 48, 49, 50, 32766, 32767, -3])))
        elif choice == 6:
            v = fnum(rng, rng.uniform(-30, 30), True)
            if rng.random() < 0.1:
                v = rng.choice(['-0', '-0.0', '0'])
            self.emit('set %s %d %s' % (rng.choice(['VelX', 'VelY']), n, v))
        elif choice == 7:
            m = rng.choice([n, 5, 5])
            v = rng.choice([rng.uniform(0, 320), 100.5, 101.5, -0.5, 2.5, 32767.4,
                            -32768.5, 32766.5])
            if m != 5:
                v = rng.choice([v, 32767.5, 40000, -40000])
            text = fnum(rng, v, True)
            if m == 5 and not -32768 <= round(float(text)) <= 32767:
                text = '32767'  # out-of-range values belong to the bad lines
            self.emit('set %s %d %s' % (rng.choice(['BallX', 'BallY']), m, text))
        elif choice == 8:
            self.emit('set PocketFlag %d %d %d' % (rng.randint(2, 10), rng.randint(1, 6),
                                                   rng.choice([0, 1, 1, 2])))
        elif choice == 9:
            # a ball on or next to a line where the table's tests change
            L = rng.choice(EDGE_L + [rng.uniform(30, 270)])
            T = rng.choice(EDGE_T + [rng.uniform(30, 420)])
            L += rng.choice([0, 0, 0.5, -0.5, 1, -1, 0.1, -0.1])
            T += rng.choice([0, 0, 0.5, -0.5, 1, -1, 0.1, -0.1])
            self.emit('place %d %s %s' % (n, fnum(rng, L, True), fnum(rng, T, True)))
        elif choice == 10:
            self.emit('%s %d' % (rng.choice(['show', 'hide']), n))
        else:
            self.emit('place 5 %s %s' % (fnum(rng, rng.uniform(40, 256), True),
                                         fnum(rng, rng.uniform(48, 408), True)))
        self.maybe_dump(0.5)

    def ep_timer(self):
        rng = self.rng
        for _ in range(rng.randint(1, 5)):
            n = rng.randint(1, 10)
            r = rng.random()
            if r < 0.35:
                self.emit('timer %d on' % n)
            elif r < 0.5:
                self.emit('timer %d off' % n)
            elif r < 0.8:
                self.emit('tick %d' % n)
            else:
                self.emit('run %d' % rng.randint(0, 47))
            self.maybe_dump(0.6)

    def ep_contact(self):
        """Put a moving ball right next to another one."""
        rng = self.rng
        a, b = rng.sample(range(1, 11), 2)
        L = rng.randint(60, 230)
        T = rng.randint(70, 390)
        if rng.random() < 0.5:
            # distances within a float's rounding of 17
            dx, dy = rng.choice([('17', '0.0001'), ('17', '0.00003'), ('0.0002', '17'),
                                 ('-17', '0.0004'), ('16.99999', '0.001'),
                                 ('17.000001', '0'), ('8', '15.00001')])
            self.emit('place %d %d %d' % (a, L, T))
            self.emit('place %d %.7f %.7f' % (b, L + float(dx), T + float(dy)))
        else:
            dx, dy = rng.choice([(17, 0), (8, 15), (17, 1), (0, 17), (12, 12),
                                 (rng.uniform(-17, 17), rng.uniform(-17, 17)), (0, 0)])
            L += rng.random()
            T += rng.random()
            self.emit('place %d %s %s' % (a, fnum(rng, L, True), fnum(rng, T, True)))
            self.emit('place %d %s %s' % (b, fnum(rng, L + dx, True),
                                         fnum(rng, T + dy, True)))
        self.emit('set VelX %d %s' % (a, fnum(rng, rng.uniform(-10, 10))))
        self.emit('set VelY %d %s' % (a, fnum(rng, rng.uniform(-10, 10))))
        if rng.random() < 0.5:
            self.emit('set ShotCount %d' % rng.choice([1, 2, 3]))
        self.emit('timer %d on' % a)
        if rng.random() < 0.3:
            self.emit('timer %d on' % b)
        if rng.random() < 0.5:
            self.emit('tick %d' % rng.choice([a, b]))
            self.maybe_dump(0.9)
        for _ in range(rng.randint(1, 3)):
            self.rand_run()
            self.maybe_dump(0.9)

    def ep_tick_zone(self):
        """A tick run by hand on a ball lying in a pocket zone: the pocket
        stage enables its timer, which fires only once it has a period."""
        rng = self.rng
        n = rng.randint(1, 10)
        px, py = model.PARKING[rng.randint(1, 6)]
        self.emit('place %d %s %s' % (n, fnum(rng, px + rng.uniform(-2, 2), True),
                                     fnum(rng, py + rng.uniform(-2, 2), True)))
        if rng.random() < 0.5:
            self.emit('timer %d off' % n)
        self.emit('run %d' % rng.randint(0, 30))
        self.emit('tick %d' % n)
        self.maybe_dump(0.9)
        self.emit('run %d' % rng.randint(0, 45))
        self.maybe_dump(0.9)
        if rng.random() < 0.7:
            self.emit('timer %d on' % n)
            self.emit('run %d' % rng.randint(0, 45))
            self.maybe_dump(0.9)
            self.emit('timer %d on' % n)
            self.emit('run %d' % rng.randint(0, 45))
            self.maybe_dump(0.9)

    def ep_probe(self):
        """One hand-run tick of a ball on or next to the lines where the
        table's cushion, pocket and clamp tests change their answer."""
        rng = self.rng
        n = rng.choice([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 4, 7])
        L = rng.choice(EDGE_L + [rng.uniform(30, 270), 26, 32, 264, 270])
        T = rng.choice(EDGE_T + [rng.uniform(30, 420), 40, 222, 226, 416])
        L += rng.choice([0, 0, 0, 0.5, -0.5, 1, -1, 0.1, -0.1])
        T += rng.choice([0, 0, 0, 0.5, -0.5, 1, -1, 0.1, -0.1])
        self.emit('place %d %s %s' % (n, fnum(rng, L, True), fnum(rng, T, True)))
        self.emit('set VelX %d %s' % (n, fnum(rng, rng.uniform(-6, 6), True)))
        self.emit('set VelY %d %s' % (n, fnum(rng, rng.uniform(-6, 6), True)))
        for _ in range(rng.randint(1, 3)):
            self.emit('tick %d' % n)
            self.maybe_dump(0.9)

    def ep_comment(self):
        self.emit(self.rng.choice(['', '   ', '# a comment', '   # indented',
                                   '#dump']))

    def build(self):
        rng = self.rng
        episodes = [
            (self.ep_shot, 10), (self.ep_pocket, 4), (self.ep_loss, 1),
            (self.ep_black, 2), (self.ep_pair, 1), (self.ep_set, 6),
            (self.ep_timer, 3), (self.ep_contact, 3), (self.ep_comment, 1),
            (self.ep_tick_zone, 2), (self.ep_probe, 4),
            (lambda: (self.emit('new'), self.maybe_dump(0.5)), 1),
        ]
        funcs = [f for f, w in episodes for _ in range(w)]
        if rng.random() < 0.5:
            self.emit('dump')
        for _ in range(rng.randint(3, 14)):
            rng.choice(funcs)()
        self.emit('dump')
        if rng.random() < 0.08:
            # a bad line, with lines after it that must never run
            self.lines.append(rng.choice(MALFORMED))
            self.lines.append('dump')
            self.lines.append('new')
        elif rng.random() < 0.05:
            self.lines.append('  set  ShotCount   7  ')
            self.lines.append('dump')
        return '\n'.join(self.lines) + '\n'


def make_script(seed, index):
    rng = random.Random('%s/%d' % (seed, index))
    script = Gen(rng).build()
    if index < len(MALFORMED):
        # the first games end with each bad line in turn, so that every one
        # of them is checked in every full run
        script += MALFORMED[index] + '\ndump\n'
    return script


# ---------------------------------------------------------------------------
# Comparison

INT_KEYS = {'time', 'ShotCount', 'BallsLeft', 'Damping', 'Interval',
            'MoveTicks', 'PocketTicks', 'PocketFlag'}


class Num(str):
    """A JSON number kept as its text."""


def refuse_constant(name):
    raise ValueError('%s is not JSON' % name)


def parse(line):
    """A strict reader: NaN and Infinity are not JSON."""
    return json.loads(line, parse_int=Num, parse_float=Num,
                      parse_constant=refuse_constant)


def f32_bits(text):
    return struct.unpack('I', struct.pack('f', model.f32(float(text))))[0]


def compare(a, b, path, int_ctx=False):
    """a: driver, b: model. Returns a description of the first difference."""
    if isinstance(a, dict) or isinstance(b, dict):
        if not (isinstance(a, dict) and isinstance(b, dict)):
            return '%s: %r vs %r' % (path, a, b)
        if set(a) != set(b):
            return '%s: keys differ: %s' % (path, sorted(set(a) ^ set(b)))
        for k in b:
            d = compare(a[k], b[k], path + '.' + k, k in INT_KEYS)
            if d:
                return d
        return None
    if isinstance(a, list) or isinstance(b, list):
        if not (isinstance(a, list) and isinstance(b, list)) or len(a) != len(b):
            return '%s: %s vs %s' % (path, json.dumps(a), json.dumps(b))
        for i, (x, y) in enumerate(zip(a, b)):
            d = compare(x, y, '%s[%d]' % (path, i), int_ctx)
            if d:
                return d
        return None
    if isinstance(a, Num) or isinstance(b, Num):
        if not (isinstance(a, Num) and isinstance(b, Num)):
            return '%s: %r vs %r' % (path, a, b)
        if int_ctx:
            if not model.INT_RE.match(a) or int(a) != int(b):
                return '%s: driver %s, model %s' % (path, a, b)
            return None
        try:
            if f32_bits(a) != f32_bits(b):
                return '%s: driver %s, model %s' % (path, a, b)
        except ValueError:
            return '%s: driver %s, model %s' % (path, a, b)
        return None
    if type(a) is not type(b) or a != b:
        return '%s: driver %r, model %r' % (path, a, b)
    return None


def script_line_of_output(script, out_index):
    """Script line number (1-based) of the command that printed output line
    number out_index, found by replaying the script in the model."""
    game = model.Game()
    for k, line in enumerate(script.split('\n'), start=1):
        try:
            model.execute(game, line)
        except model.ScriptError:
            return k
        if len(game.out) > out_index:
            return k
    return None


def check(sim, script):
    """Runs one script both ways. Returns None or a difference text."""
    m_out, m_err, m_status = model.run_script(script)
    p = subprocess.run([sim], input=script, capture_output=True, text=True)
    d_lines = p.stdout.splitlines()
    m_lines = m_out.splitlines()

    def where(i):
        # Replaying the script to find the line is costly: only for a difference.
        return 'output line %d (script line %s)' % (i + 1, script_line_of_output(script, i))

    for i in range(max(len(d_lines), len(m_lines))):
        if i >= len(d_lines):
            return '%s: driver printed nothing, model printed %s' % (where(i), m_lines[i][:300])
        if i >= len(m_lines):
            return '%s: model printed nothing, driver printed %s' % (where(i), d_lines[i][:300])
        try:
            a = parse(d_lines[i])
        except ValueError:
            return '%s: driver printed no JSON: %s' % (where(i), d_lines[i][:300])
        b = parse(m_lines[i])
        diff = compare(a, b, '')
        if diff:
            return '%s: %s' % (where(i), diff)
    if p.returncode != m_status:
        return 'exit status: driver %d, model %d (model stderr %r, driver stderr %r)' % (
            p.returncode, m_status, m_err.strip(), p.stderr.strip())
    if m_status != 0:
        prefix = m_err.split(': ', 2)
        prefix = prefix[0] + ': ' + prefix[1] + ': '
        if not p.stderr.startswith(prefix):
            return 'stderr: driver %r, model expects prefix %r' % (p.stderr.strip(), prefix)
    elif p.stderr:
        return 'driver wrote to stderr on success: %r' % p.stderr.strip()
    return None


def job(args):
    sim, seed, index = args
    script = make_script(seed, index)
    return index, script, check(sim, script)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('sim')
    ap.add_argument('--games', type=int, default=200)
    ap.add_argument('--seed', default='1')
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 2)
    ap.add_argument('--all', action='store_true',
                    help='go on after a difference and list every one')
    ap.add_argument('--save-dir', default=tempfile.gettempdir())
    ns = ap.parse_args()
    sim = os.path.abspath(ns.sim)

    failures = []
    work = [(sim, ns.seed, i) for i in range(ns.games)]
    with multiprocessing.Pool(ns.jobs) as pool:
        for index, script, diff in pool.imap(job, work, chunksize=2):
            if diff is None:
                continue
            path = os.path.join(ns.save_dir, 'difftest-%s-%d.dulmar' % (ns.seed, index))
            with open(path, 'w') as f:
                f.write(script)
            failures.append((index, diff, path))
            print('DIFFERENCE in game %d (seed %s): %s\n  script saved to %s\n'
                  '  reproduce: %s < %s ; python3 %s < %s' % (
                      index, ns.seed, diff, path, sim, path,
                      os.path.join(os.path.dirname(os.path.abspath(__file__)), 'model.py'),
                      path))
            if not ns.all:
                pool.terminate()
                break
    if failures:
        print('%d of the games compared differ' % len(failures) if ns.all
              else 'stopped at the first difference')
        sys.exit(1)
    print('difftest: %d games, seed %s: driver and model agree on every line'
          % (ns.games, ns.seed))


if __name__ == '__main__':
    main()
