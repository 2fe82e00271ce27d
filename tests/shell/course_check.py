"""Grabs of the desktop window (dulmar_course_grab's lines) held to
dulmar-sim's course of the break (tests/support/course.py).

Usage: course_check.py break GRABS DULMAR_SIM
       course_check.py replay GRABS DULMAR_SIM
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import course  # noqa: E402


def read(path):
    """[(t, (x0, y0, x1, y1), n, label)] from the grabber's lines."""
    grabs = []
    with open(path) as f:
        for line in f:
            t, x0, y0, x1, y1, n, label = line.split()
            grabs.append((float(t), tuple(int(v) for v in (x0, y0, x1, y1)), int(n), label == "1"))
    if not grabs:
        sys.exit(f"FAIL: no grabs in {path}")
    return grabs


def places(grabs, start):
    """The white ball's top-left in each grab where it shows whole: its pure
    white pixels, as the first grab (before the shot) has them at the
    ball's start, put at
    the same offset from the ball's corner. Where another ball covers some
    of them (balls in contact overlap by a pixel or two), the grab is left
    out. The samples, and how many grabs were left out."""
    _, box, count, _ = grabs[0]
    if count == 0:
        sys.exit("FAIL: no white ball in the first grab")
    dx, dy = box[0] - start[0], box[1] - start[1]
    size = (box[2] - box[0], box[3] - box[1])
    samples, covered = [], 0
    for t, (x0, y0, x1, y1), n, _ in grabs:
        if n == count and (x1 - x0, y1 - y0) == size:
            samples.append((t, x0 - dx, y0 - dy))
        else:
            covered += 1
    return samples, covered


def check_break(grabs, sim):
    want = course.driver_course([sim], *course.BREAK)
    samples, covered = places(grabs, want.start)
    try:
        figures = course.check(want, samples)
    except course.CourseFailure as e:
        sys.exit(f"FAIL: the break in the window: {e}")
    print(f"the break: {len(grabs)} grabs, {covered} left out (the cue line drawn, or a ball over the white one); "
          f"{course.summary(figures)}")


def check_replay(grabs, sim):
    want = course.driver_course([sim], *course.BREAK)
    shown = [g for g in grabs if g[3]]
    if not shown:
        sys.exit("FAIL: the replay label never showed")
    gone = next((g[0] for g in grabs if g[0] > shown[0][0] and not g[3]), None)
    if gone is None:
        sys.exit(f"FAIL: the replay label still shows {(grabs[-1][0] - shown[0][0]) / 1000:.1f} s after it came, "
                 f"for a replay of {course.REPLAY_END / 1000:.2f} s")
    start = shown[0][1]
    moved = next((g[0] for g in grabs if g[0] >= shown[0][0] and g[1] != start), None)
    if moved is None:
        sys.exit("FAIL: the white ball never moved in the replay")
    try:
        length = course.check_length(moved, gone, course.replay_length(want), "the replay file")
    except course.CourseFailure as e:
        sys.exit(f"FAIL: {e}")
    print(f"the replay: {length:.0f} ms from the white ball's first move to the label's going, recorded "
          f"{course.replay_length(want)} ms")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("break", "replay"):
        sys.exit(__doc__)
    grabs = read(sys.argv[2])
    (check_break if sys.argv[1] == "break" else check_replay)(grabs, sys.argv[3])


if __name__ == "__main__":
    main()
