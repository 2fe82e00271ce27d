#!/usr/bin/env python3
"""The driver compiled for Node against the native one: every kept scenario,
and scripts at the edges of the language (bad lines, values no float holds,
quoted words, the end of virtual time), must give the same bytes on standard
output and standard error, and the same exit status.

    python3 same_output.py NATIVE_SIM NODE_SIM SCENARIO_DIR
"""

import glob
import os
import subprocess
import sys

native, node, scenarios = sys.argv[1:4]

EDGES = {
    'bad line after play': 'mouse 160 470\ndblclick\nrun 500\nfrobnicate\n',
    'not a number': 'mouse 1e999 x\n',
    'numbers past a float': 'set VelX 1 %s\n' % ('1' + '0' * 39),
    # Speeds that overflow to infinity and NaN on the table, printed as strings.
    'infinity and NaN on the table': 'set VelX 1 {big}\nset VelY 1 -{big}\nset MouseX 0.{tiny}1\n'
                                     'set Damping 1\ntimer 1 on\nrun 200\ndump\n'.format(big='34' + '0' * 37,
                                                                                          tiny='0' * 44),
    'tiny and odd values': 'set VelX 3 0.1\nset VelY 3 -0.0000001\nset Damping 3\ntimer 3 on\nrun 3000\ndump\n',
    'quoted word': 'set "Damping" 3\ndump\n',
    'overlong quoted word': 'set "%s" 1\n' % ('x' * 60),
    'control bytes': 'mouse 1 2\x01\n',
    'long run and white lost': 'mouse 160.5 470\ndblclick\nrun 86400000\ndump\n',
    'every ball placed': ''.join('place %d %d %d\ntimer %d on\n' % (n, 20 * n, 30 * n, n)
                                 for n in range(1, 11)) + 'run 2000\ndump\n',
    'no trailing newline': 'dump',
    'empty': '',
}


def run(sim, script):
    p = subprocess.run([sim], input=script, capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


cases = [(os.path.basename(f), open(f, 'rb').read())
         for f in sorted(glob.glob(os.path.join(scenarios, '*.sim')))]
if not cases:
    sys.exit('FAIL: no scenario scripts in %s' % scenarios)
cases += [(name, text.encode()) for name, text in EDGES.items()]

failures = 0
for name, script in cases:
    a, b = run(native, script), run(node, script)
    if a == b:
        print('ok: %s (status %d, %d bytes)' % (name, a[0], len(a[1])))
        continue
    failures += 1
    print('FAIL: %s: native status %d, Node %d' % (name, a[0], b[0]))
    for label, x, y in (('stdout', a[1], b[1]), ('stderr', a[2], b[2])):
        if x != y:
            at = next((i for i, (p, q) in enumerate(zip(x, y)) if p != q), min(len(x), len(y)))
            print('   %s differs at byte %d: native %r, Node %r' % (label, at, x[at:at + 80], y[at:at + 80]))
sys.exit(1 if failures else 0)
