#!/usr/bin/env python3
"""Seed corpus for a fuzz target, made from the kept scenario scripts.

    scenario_seeds.py TARGET OUTDIR SCRIPT...

script_fuzz reads scripts, so its seeds are the scripts themselves.
rules_fuzz reads a byte code of its own (see rules_fuzz.cpp): each script is
translated into it, command by command, as far as that code reaches; what it
cannot say (show, hide, timer off, most of set, dump) is left out. The
translation follows the byte layout of rules_fuzz.cpp and must change with it.
"""

import os
import shutil
import struct
import sys


def word(value, low, span):
    """The 16-bit word that Reader maps nearest to value on low..low+span."""
    w = round((value - low) * 65535 / span)
    return struct.pack('<H', min(max(w, 0), 65535))


def coordinate(v):
    return word(v, -200.0, 800.0)


def velocity(v):
    return word(v, -60.0, 120.0)


def translate(text):
    out = bytearray()
    vel = {n: [0.0, 0.0] for n in range(1, 11)}
    for line in text.splitlines():
        w = line.split()
        if not w or w[0].startswith('#'):
            continue
        try:
            if w[0] == 'mouse':
                out += bytes([0, 0]) + coordinate(float(w[1])) + coordinate(float(w[2]))
            elif w[0] == 'dblclick':
                out += bytes([1, 0])
            elif w[0] == 'new':
                out += bytes([2, 0])
            elif w[0] == 'tick':
                out += bytes([3, int(w[1]) - 1])
            elif w[0] == 'run':
                ms = int(w[1])
                # one op runs at most 255 * 20 + 19 ms
                while ms > 0:
                    step = min(ms, 255 * 20)
                    out += bytes([4, 0, step // 20, step % 20])
                    ms -= step
            elif w[0] == 'place':
                n = int(w[1])
                out += bytes([5, n - 1]) + coordinate(float(w[2])) + coordinate(float(w[3]))
            elif w[0] == 'set' and w[1] in ('VelX', 'VelY'):
                n = int(w[2])
                vel[n][0 if w[1] == 'VelX' else 1] = float(w[3])
                out += bytes([6, n - 1]) + velocity(vel[n][0]) + velocity(vel[n][1])
            elif w[0] == 'timer' and w[2] == 'on':
                out += bytes([7, int(w[1]) - 1])
        except (IndexError, ValueError):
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
