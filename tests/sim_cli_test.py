#!/usr/bin/env python3
"""dulmar-sim's command line and its standard streams, through the real
binary: --help, --version, a wrong argument, reads and writes that fail,
and lines at the limits of memory.

    python3 sim_cli_test.py PATH_TO_DULMAR_SIM VERSION [node] [--huge]

With "node", the driver is the one compiled for Node.js, which gives a
program started with a closed standard input or output /dev/null in its
place: there a closed stream may only be what /dev/null is, never a crash.
With --huge, only a word of 700 MB is read (half a minute, 2 GB of memory
under Node).
"""

import os
import subprocess
import sys

sim, version = sys.argv[1], sys.argv[2]
under_node = 'node' in sys.argv[3:]
huge = '--huge' in sys.argv[3:]
failures = []


def run(args=(), script='', timeout=30, **kw):
    return subprocess.run([sim, *args], input=script.encode(), capture_output=True,
                          timeout=timeout, **kw)


# A day of rolling balls is millions of ticks: seconds in a release build,
# a minute or more under the sanitizers.
DAY = 900


def expect(name, ok, detail):
    print('%s: %s' % ('ok' if ok else 'FAIL', name))
    if not ok:
        print('   ', detail)
        failures.append(name)


def expect_run(name, p, status, out=None, err=None, out_start=None):
    ok = p.returncode == status
    ok = ok and (out is None or p.stdout == out.encode())
    ok = ok and (out_start is None or p.stdout.startswith(out_start.encode()))
    ok = ok and (err is None or p.stderr == err.encode())
    expect(name, ok, 'status %d, stdout %r, stderr %r' % (p.returncode, (p.stdout or b'')[:200], p.stderr))


def huge_word():
    """A script of one 700 MB word, which no command is: the line error, as
    for any unknown word, or where memory runs out, one line saying so;
    never a crash."""
    size = 700_000_000
    p = subprocess.Popen([sim], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    chunk = b'x' * (1 << 20)
    try:
        for _ in range(size // len(chunk)):
            p.stdin.write(chunk)
        p.stdin.write(b'x' * (size % len(chunk)) + b'\n')
    except BrokenPipeError:
        pass
    out, err = p.communicate(timeout=300)
    unknown = "dulmar-sim: line 1: unknown command '%s'...\n" % ('x' * 40)
    ok = (p.returncode, out, err) in [(2, b'', unknown.encode()),
                                      (1, b'', b'dulmar-sim: out of memory at line 1\n')]
    expect('a 700 MB word is the line error, or out of memory in one line', ok,
           'status %d, stdout %r, stderr %r' % (p.returncode, out[:200], err[:300]))


if huge:
    huge_word()
    sys.exit(1 if failures else 0)

# --- The command line -------------------------------------------------------

# Neither option waits for standard input: it is left open and empty-handed.
p = subprocess.run([sim, '--help'], stdin=subprocess.PIPE, capture_output=True, timeout=10)
expect_run('--help prints a usage and exits 0', p, 0, err='',
           out_start='Usage: dulmar-sim [--help | --version] < SCRIPT\n')
expect_run('--version prints the project version', run(['--version']), 0,
           out='dulmar-sim %s\n' % version, err='')

for args, err in [
        (['--frobnicate'], "dulmar-sim: unknown option '--frobnicate' (try --help)\n"),
        (['-h'], "dulmar-sim: unknown option '-h' (try --help)\n"),
        (['--version', 'x'], "dulmar-sim: unexpected argument 'x' (try --help)\n"),
        (['--\x1b[2J'], "dulmar-sim: unknown option '--\\x1b[2J' (try --help)\n"),
        (['game.sim'], "dulmar-sim: the script is read from standard input, not "
                       "'game.sim' (try --help)\n")]:
    expect_run('%r is one line and status 2' % args, run(args, 'dump\n'), 2, out='', err=err)

expect_run('no argument reads the script', run([], 'dump\n'), 0, err='',
           out_start='{"time": 0, "ShotCount": 0,')

# --- Failed reads and writes ------------------------------------------------

directory = os.open('.', os.O_RDONLY)
p = subprocess.run([sim], stdin=directory, capture_output=True, timeout=30)
os.close(directory)
expect_run('a directory on standard input is a read error', p, 1, out='',
           err='dulmar-sim: cannot read the script: Is a directory\n')

if os.path.exists('/dev/full'):
    with open('/dev/full', 'wb') as full:
        p = subprocess.run([sim], input=b'dump\n', stdout=full, stderr=subprocess.PIPE,
                           timeout=30)
    expect_run('a full disk is a write error', p, 1,
               err='dulmar-sim: cannot write the output: No space left on device\n')
    with open('/dev/full', 'wb') as full:
        p = subprocess.run([sim, '--version'], stdout=full, stderr=subprocess.PIPE,
                           timeout=30)
    expect_run('--version onto a full disk is a write error', p, 1,
               err='dulmar-sim: cannot write the output: No space left on device\n')
else:
    print('skipped: no /dev/full')

# Node.js opens /dev/null in place of a closed standard stream before the
# driver runs (the README says so): there the script reads as empty, or its
# output is thrown away, and that is all it may do.
p = subprocess.run(['sh', '-c', 'exec "$0" >&-', sim], input=b'dump\n',
                   stderr=subprocess.PIPE, timeout=30)
closed_out = 'dulmar-sim: cannot write the output: Bad file descriptor\n'
if under_node and p.returncode == 0:
    expect_run('a closed standard output is /dev/null under Node.js', p, 0, err='')
else:
    expect_run('a closed standard output is a write error', p, 1, err=closed_out)
p = subprocess.run(['sh', '-c', 'exec "$0" <&-', sim], capture_output=True, timeout=30)
closed_in = 'dulmar-sim: cannot read the script: Bad file descriptor\n'
if under_node and p.returncode == 0:
    expect_run('a closed standard input is /dev/null under Node.js', p, 0, out='', err='')
else:
    expect_run('a closed standard input is a read error', p, 1, out='', err=closed_in)

# A reader that has gone before the first write: the child gets the default
# SIGPIPE action from subprocess, so only the program itself can turn the
# signal into a message.
r, w = os.pipe()
os.close(r)
p = subprocess.run([sim], input=b'dump\n', stdout=w, stderr=subprocess.PIPE, timeout=30)
os.close(w)
expect_run('a closed pipe is a write error', p, 1,
           err='dulmar-sim: cannot write the output: Broken pipe\n')

# --- Replays ----------------------------------------------------------------

import tempfile  # noqa: E402

with tempfile.TemporaryDirectory() as tmp:
    def replay_file(name, data):
        path = os.path.join(tmp, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    good = replay_file('good.dulmar', b'dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nend 900\n')
    expect_run('--replay FILE plays it and prints the final dump', run(['--replay', good]), 0, err='',
               out_start='{"time": 900, "ShotCount": 1,')
    p = run(['--replay', good])
    expect('the final dump is one line', p.stdout.count(b'\n') == 1, p.stdout[:200])

    # A day of rolling is played; so is any time with the balls at rest.
    forever = b'dulmar-replay 1\nrules 1\naim 0 143 39\nshot 0\nend 9007199254740992\n'
    assert len(forever) == 65
    for name, text, start in [
            ('a day of rolling', forever.replace(b'end 9007199254740992', b'end 86400000'),
             '{"time": 86400000, "ShotCount": 1, "BallsLeft": 7,'),
            ('a day of rolling, then a shot', forever.replace(b'end 9007199254740992',
                                                               b'aim 86400000 160 440\nshot 86400000\nend 86400020'),
             '{"time": 86400020, "ShotCount": 2,'),
            ('2^53 ms with the balls at rest', b'dulmar-replay 1\nrules 1\nend 9007199254740992\n',
             '{"time": 9007199254740992, "ShotCount": 0,'),
            ('2^53 ms after the game-end box', b'dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\n'
                                               b'end 9007199254740992\n',
             '{"time": 9007199254740992, "ShotCount": 1,')]:
        expect_run('--replay plays %s' % name, run(['--replay', replay_file('long.dulmar', text)], timeout=DAY), 0,
                   err='', out_start=start)

    big = replay_file('big.dulmar', b'dulmar-replay 1\nrules 1\n' + b'x' * (10 << 20))
    for name, args, status, err in [
            ('a missing file', ['--replay', os.path.join(tmp, 'none.dulmar')], 1,
             "dulmar-sim: cannot read '%s': No such file or directory\n" % os.path.join(tmp, 'none.dulmar')),
            ('a folder', ['--replay', tmp], 1,
             "dulmar-sim: cannot read '%s': Is a directory\n" % tmp),
            ('a file name with control bytes', ['--replay', 'a\nb\x1b'], 1,
             "dulmar-sim: cannot read 'a\\x0ab\\x1b': No such file or directory\n"),
            ('no file', ['--replay'], 2, 'dulmar-sim: --replay needs a file (try --help)\n'),
            ('two files', ['--replay', good, 'x'], 2, "dulmar-sim: unexpected argument 'x' (try --help)\n"),
            ('an altered word', ['--replay', replay_file('altered.dulmar',
                                                         b'dulmar-replay 1\nrules 1\naim 5 9\x00 416\nend 9\n')],
             2, "dulmar-sim: line 3: not a number: '9\\x00'\n"),
            ('a truncated file', ['--replay', replay_file('cut.dulmar', b'dulmar-replay 1\nrules 1\naim 500 90')],
             2, "dulmar-sim: line 3: missing word after '90'\n"),
            ('a future format', ['--replay', replay_file('new.dulmar', b'dulmar-replay 7\nrules 9\nend 0\n')], 2,
             'dulmar-sim: line 1: replay format 7 is not the one this Dulmar reads (1)\n'),
            ('other rules', ['--replay', replay_file('rules.dulmar', b'dulmar-replay 1\nrules 9\nend 0\n')], 2,
             'dulmar-sim: line 2: recorded with rules version 9; this Dulmar plays version 1, '
             'which would make it another game\n'),
            ('a binary file', ['--replay', replay_file('bin.dulmar', bytes(range(256)) * 4)], 2,
             "dulmar-sim: line 1: not a Dulmar replay: '\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09'\n"),
            ('a 10 MB file', ['--replay', big], 2,
             'dulmar-sim: too large for a replay: more than 1048576 bytes\n'),
            # Balls 2 and 7 go into one pocket and wake each other every 20
            # ms for ever: the driver stops a day after the shot, not at 2^53.
            ('balls that roll for ever', ['--replay', replay_file('forever.dulmar', forever)], 2,
             'dulmar-sim: the balls still roll a day after the record at 0 ms: --replay plays at most '
             '86400000 ms of rolling from one record to the next\n')]:
        expect_run('--replay with %s is one line and status %d' % (name, status), run(args, timeout=DAY), status,
                   out='', err=err)

# --- Saves ------------------------------------------------------------------

import resource  # noqa: E402
import signal  # noqa: E402


def small_files():
    """Files may grow to 100 bytes, as on a full disk; the write that
    passes the limit fails with EFBIG instead of a signal."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, 'old.dulmar')
    shot = 'mouse 160 440\ndblclick\nrun 3000\n'
    expect_run('save writes a replay', run(script=shot + 'save %s\n' % path), 0, err='')
    with open(path, 'rb') as f:
        old = f.read()
    os.chmod(path, 0o640)
    long_game = shot * 20 + 'save %s\n' % path
    expect_run('a save that cannot be written whole is one line and status 2',
               run(script=long_game, preexec_fn=small_files), 2,
               err="dulmar-sim: line 61: cannot save '%s': File too large\n" % path)
    with open(path, 'rb') as f:
        kept = f.read()
    expect('a failed save leaves the old file whole', kept == old, '%d bytes of %d' % (len(kept), len(old)))
    expect('a failed save leaves nothing beside it', os.listdir(tmp) == ['old.dulmar'], os.listdir(tmp))
    expect_run('a save over the old file', run(script=long_game), 0, err='')
    with open(path, 'rb') as f:
        new = f.read()
    expect('a save replaces the old file with the whole game, with its permissions',
           new.startswith(b'dulmar-replay 1\n') and new.endswith(b'\n') and len(new) > len(old) and
           os.stat(path).st_mode & 0o777 == 0o640 and os.listdir(tmp) == ['old.dulmar'],
           (len(new), oct(os.stat(path).st_mode), os.listdir(tmp)))

# --- Memory -----------------------------------------------------------------

# Under an address-space limit of 400 MB: a line of 50 million words (100
# MB) is read in a small multiple of its size, and a line that cannot fit
# is one line and status 1, never an abort. What was printed before stays.
limit_kb = 400_000
limited = 'ulimit -v %d && exec "$0"' % limit_kb


def limited_run(script_cmd):
    return subprocess.run(['bash', '-c', '{ %s; } | (%s)' % (script_cmd, limited), sim],
                          capture_output=True, timeout=120)


probe = limited_run("printf 'dump\\n'")
if probe.returncode != 0:
    # A sanitizer's shadow memory, or Node.js's reservation for
    # WebAssembly, is far larger than the limit.
    print('skipped: the driver does not start under a %d kB address-space limit '
          '(status %d)' % (limit_kb, probe.returncode))
else:
    dump = probe.stdout
    p = limited_run("printf 'dump\\n'; python3 -c \"print('x ' * 50_000_000)\"")
    expect_run('a line of 50 million words fits in 400 MB', p, 2,
               out=dump.decode(), err="dulmar-sim: line 2: unknown command 'x'\n")
    p = limited_run("printf 'dump\\n'; head -c 600000000 /dev/zero | tr '\\0' x")
    expect_run('a 600 MB line in 400 MB is out of memory, in one line', p, 1,
               out=dump.decode(), err='dulmar-sim: out of memory at line 2\n')

if failures:
    print('%d failed' % len(failures))
    sys.exit(1)
