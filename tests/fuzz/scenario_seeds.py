#!/usr/bin/env python3
"""Seed corpus for a fuzz target, made from the kept scenario scripts.

    scenario_seeds.py TARGET OUTDIR SCRIPT...

script_fuzz reads scripts, so its seeds are the scripts themselves.
rules_fuzz reads a byte code of its own (see rules_fuzz.cpp): each script is
translated into it, command by command; dump has no counterpart. The
translation follows the byte layout of rules_fuzz.cpp and must change with it.
"""

import os
import shutil
import struct
import sys


def f32(v):
    """A float as rules_fuzz's Reader::anyFloat reads it: 4 bytes, high first."""
    return struct.pack('>f', v)


def i16(v):
    """A 16-bit integer as Reader::int16 reads it: low byte first."""
    return struct.pack('<h', v)


def translate(text):
    """A scenario in the 'any state' mode of rules_fuzz (first byte odd), with
    every game-end box answered at once, as the driver does."""
    out = bytearray([1])
    vel = {n: [0.0, 0.0] for n in range(1, 11)}
    ticks = {n: [0, 0] for n in range(1, 11)}
    mouse = [0.0, 0.0]
    counters = ('ShotCount', 'BallsLeft', 'Damping')
    for line in text.splitlines():
        w = line.split()
        if not w or w[0].startswith('#'):
            continue
        try:
            if w[0] == 'mouse':
                mouse = [float(w[1]), float(w[2])]
                out += bytes([17, 0]) + f32(mouse[0]) + f32(mouse[1])
            elif w[0] == 'dblclick':
                out += bytes([1, 0])
            elif w[0] == 'new':
                out += bytes([2, 0])
            elif w[0] == 'tick':
                out += bytes([8, int(w[1]) - 1, 5, 0])
            elif w[0] == 'run':
                ms = int(w[1])
                while ms > 0:
                    step = min(ms, 65535)
                    out += bytes([3, 0]) + struct.pack('<H', step) + bytes([5, 0])
                    ms -= step
            elif w[0] == 'place':
                out += bytes([9, int(w[1]) - 1]) + f32(float(w[2])) + f32(float(w[3]))
            elif w[0] in ('show', 'hide'):
                out += bytes([10, int(w[1]) - 1, 1 if w[0] == 'show' else 0])
            elif w[0] == 'timer':
                if w[2] == 'on':
                    out += bytes([7, int(w[1]) - 1])
                else:
                    out += bytes([11, int(w[1]) - 1, 0])
            elif w[0] == 'set' and w[1] in ('VelX', 'VelY'):
                n = int(w[2])
                vel[n][0 if w[1] == 'VelX' else 1] = float(w[3])
                out += bytes([13, n - 1]) + f32(vel[n][0]) + f32(vel[n][1])
            elif w[0] == 'set' and w[1] in ('MoveTicks', 'PocketTicks'):
                n = int(w[2])
                ticks[n][0 if w[1] == 'MoveTicks' else 1] = int(w[3])
                out += bytes([14, n - 1]) + i16(ticks[n][0]) + i16(ticks[n][1])
            elif w[0] == 'set' and w[1] in counters:
                out += bytes([15, 0, counters.index(w[1])]) + i16(int(w[2]))
            elif w[0] == 'set' and w[1] == 'PocketFlag':
                out += bytes([16, int(w[2]) - 1, int(w[3]) - 1]) + i16(int(w[4]))
            elif w[0] == 'set' and w[1] in ('MouseX', 'MouseY'):
                mouse[0 if w[1] == 'MouseX' else 1] = float(w[2])
                out += bytes([17, 0]) + f32(mouse[0]) + f32(mouse[1])
        except (IndexError, ValueError, struct.error):
            continue
    return bytes(out)


def main():
    target, outdir, scripts = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(outdir, exist_ok=True)
    for path in scripts:
        name = os.path.splitext(os.path.basename(path))[0]
        if target == 'script_fuzz':
            shutil.copyfile(path, os.path.join(outdir, name + '.sim'))
        elif target == 'rules_fuzz':
            with open(path) as f:
                data = translate(f.read())
            with open(os.path.join(outdir, name + '.bin'), 'wb') as f:
                f.write(data)
        else:
            sys.exit('unknown target %s' % target)


if __name__ == '__main__':
    main()
