"""The white ball's course in time, as the headless driver plays a shot,
and a check of what a front end showed of it: used by the page's and the
desktop window's course tests.

A course is the white ball's place in device pixels (each of Left and Top
drawn at the nearest device pixel, as look::nearestDevicePixel does) from
one game moment to the next, counted in ms from the shot. What a front end
showed is a list of samples (t, x, y): t in ms of wall time since the
shot's input arrived, x and y where the white ball's top-left was on the
screen, in device pixels of the table.
"""

import json
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

# The break both front ends are held to.
BREAK = (160, 440)
# A game of six shots, the first the same break and each while or soon
# after the last has stopped, so that balls roll for most of it; it starts
# 2 s in, so that a window still coming up misses none of it.
REPLAY_SHOTS = """aim 1990 160 440
shot 2000
aim 3290 118 369
shot 3300
aim 4590 33 297
shot 4600
aim 5890 81 225
shot 5900
aim 7190 71 170
shot 7200
aim 8490 151 293
shot 8500
end 8750
"""
REPLAY_FIRST_SHOT, REPLAY_END = 2000, 8750


def replay_text():
    """The replay above, for the rules the kept scenarios were made with."""
    with open(os.path.join(HERE, "..", "scenarios", "RULES-VERSION")) as f:
        rules = f.readline().strip()
    return f"dulmar-replay 1\n{rules}\n{REPLAY_SHOTS}"


def replay_length(break_course):
    """The replay's recorded time from the white ball's first move to its end."""
    return REPLAY_END - REPLAY_FIRST_SHOT - break_course.first_move


class CourseFailure(Exception):
    pass


def nearest(v, ratio=1):
    return math.floor(v * ratio + 0.5)


class Course:
    """The white ball's places: segments (start, end, x, y), the ball at
    (x, y) from game time start to end (ms after the shot; the first
    segment starts at -inf, the last ends at +inf)."""

    def __init__(self, segments):
        self.segments = segments

    @property
    def start(self):
        return self.segments[0][2:]

    @property
    def rest(self):
        """Where the ball comes to rest."""
        return self.segments[-1][2:]

    @property
    def first_move(self):
        """The game time of the ball's first move, ms after the shot."""
        return self.segments[1][0] if len(self.segments) > 1 else math.inf

    @property
    def rest_time(self):
        """The game time of the ball's last move, ms after the shot."""
        return self.segments[-1][0]

    def at(self, t):
        """The place at game time t."""
        for start, end, x, y in self.segments:
            if start <= t < end:
                return x, y
        return self.rest


def driver_course(sim_command, x, y, ratio=1, limit=8000):
    """The course of a shot from a fresh game with the pointer at table
    (x, y), played by dulmar-sim (a command line list) a ms at a time until
    no ball has rolled for a second or limit ms have passed. Several balls
    tick at phases of their own, and a contact moves the white ball at
    another ball's tick: hence every ms, not every 20."""
    points = []  # (time, x, y), one a ms
    state = None
    t = 0
    chunk = 1000
    script = f"mouse {x} {y}\ndblclick\ndump\n"
    while t < limit:
        script += "run 1\ndump\n" * chunk
        t += chunk
        p = subprocess.run(sim_command, input=script, capture_output=True, text=True, timeout=120)
        if p.returncode != 0:
            raise CourseFailure(f"{' '.join(sim_command)} failed ({p.returncode}): {p.stderr.strip()}")
        dumps = [json.loads(line) for line in p.stdout.splitlines() if line.strip()]
        dumps = [d for d in dumps if "balls" in d]
        points = [(d["time"], nearest(d["balls"][0]["Left"], ratio), nearest(d["balls"][0]["Top"], ratio))
                  for d in dumps]
        state = dumps[-1]
        # At rest for the last second: no ball rolls, and none did.
        still = all(d["balls"][0]["Left"] == state["balls"][0]["Left"] and
                    d["balls"][0]["Top"] == state["balls"][0]["Top"] for d in dumps[-1000:])
        if still and not any(b["Timer"] for b in state["balls"]):
            break
    else:
        raise CourseFailure(f"the driver's balls still roll {limit} ms after the shot at ({x}, {y})")
    segments = []
    for time, px, py in points:
        if not segments or tuple(segments[-1][2:]) != (px, py):
            segments.append([time, math.inf, px, py])
            if len(segments) > 1:
                segments[-2][1] = time
    segments[0][0] = -math.inf
    return Course([tuple(s) for s in segments])


def check(course, samples, latency=150, slack=30, tolerance=1, rest_bound=300, moving=15):
    """Holds samples [(t, x, y)] (wall ms since the shot's input, device
    pixels) to the course; a dict of figures for the log if they pass,
    CourseFailure if not:
    - each sample lies within `tolerance` device pixels of the driver's
      place at some game time in [t - latency, t + slack]: the screen may
      be up to a frame and the input's delivery behind the game, and the
      clocks that time the input and the frame are not quite the same;
    - the samples never go back along the course;
    - at least `moving` samples show the ball between its start and its
      rest: the roll was seen, not just its ends;
    - the ball shows at rest no later than rest_bound ms after the
      driver's last move, and stays there to the last sample, which must
      come after that bound.
    """
    segs = course.segments
    if not samples:
        raise CourseFailure("no samples")
    problems = []
    index = 0
    lags = []  # per place first shown while rolling: how long after the driver's move
    shown_moving = 0

    def near(i, x, y):
        return abs(segs[i][2] - x) <= tolerance and abs(segs[i][3] - y) <= tolerance

    def timely(i, t):
        return segs[i][0] <= t + slack and segs[i][1] > t - latency

    def driver_text(t):
        then = course.at(t - latency)
        now = course.at(t)
        where = f"({now[0]}, {now[1]})"
        if then != now:
            where = f"from ({then[0]}, {then[1]}) {latency} ms before to {where}"
        return where

    for n, (t, x, y) in enumerate(samples):
        match = next((i for i in range(index, len(segs)) if near(i, x, y) and timely(i, t)), None)
        if match is None:
            back = next((i for i in range(index) if near(i, x, y) and timely(i, t)), None)
            if back is not None:
                problems.append(f"sample {n} at {t:.0f} ms shows ({x}, {y}), the driver's place at "
                                f"{segs[back][0]:.0f} ms: back along the course from its place at "
                                f"{segs[index][0]:.0f} ms, ({segs[index][2]}, {segs[index][3]})")
            else:
                late = [i for i in range(len(segs)) if near(i, x, y)]
                when = (f"; the driver had it there at {', '.join(f'{max(segs[i][0], 0):.0f}' for i in late[:3])} ms"
                        if late else "; the driver never had it there")
                problems.append(f"sample {n} at {t:.0f} ms shows ({x}, {y}); the driver had it "
                                f"{driver_text(t)}{when}")
            continue
        if 0 < match < len(segs) - 1:
            shown_moving += 1
            if match != index:
                lags.append(t - segs[match][0])
        index = match
    if problems:
        more = f"\n  ... and {len(problems) - 8} more" if len(problems) > 8 else ""
        raise CourseFailure(f"{len(problems)} of {len(samples)} samples are off the driver's course "
                            f"(within {tolerance} px, {latency} ms behind to {slack} ms ahead):\n  " +
                            "\n  ".join(problems[:8]) + more)
    if shown_moving < moving:
        raise CourseFailure(f"only {shown_moving} samples show the ball rolling, not {moving}: "
                            f"samples at {', '.join(f'{s[0]:.0f}' for s in samples[:12])} ms ...")
    bound = course.rest_time + rest_bound
    if samples[-1][0] < bound:
        raise CourseFailure(f"the samples end at {samples[-1][0]:.0f} ms, before the ball must be at rest "
                            f"({bound:.0f} ms)")
    rest = course.rest
    shown_rest = None
    for t, x, y in samples:
        if (x, y) == rest:
            if shown_rest is None:
                shown_rest = t
        else:
            shown_rest = None
    if shown_rest is None:
        last = samples[-1]
        raise CourseFailure(f"the ball ends at ({last[1]}, {last[2]}), not at the driver's rest ({rest[0]}, {rest[1]})")
    if shown_rest > bound:
        raise CourseFailure(f"the ball comes to rest on the screen at {shown_rest:.0f} ms, more than {rest_bound} ms "
                            f"after the driver's last move at {course.rest_time:.0f} ms")
    lags.sort()
    return {
        "samples": len(samples),
        "rolling": shown_moving,
        "lag_min": lags[0] if lags else None,
        "lag_median": lags[len(lags) // 2] if lags else None,
        "lag_max": lags[-1] if lags else None,
        "rest": shown_rest,
        "driver_rest": course.rest_time,
    }


def summary(figures):
    return (f"{figures['samples']} samples, {figures['rolling']} of the ball rolling, each "
            f"{round(figures['lag_min'])} to {round(figures['lag_max'])} ms "
            f"(median {round(figures['lag_median'])}) "
            f"after the driver's move it shows; at rest at {figures['rest']:.0f} ms, the driver at "
            f"{figures['driver_rest']:.0f} ms")


def check_length(first_move, end, recorded, what, within=0.03):
    """A replay's wall length, from its white ball's first move seen to its
    end seen, against the recorded length between them: CourseFailure if
    not within the share `within`."""
    seen = end - first_move
    if abs(seen - recorded) > within * recorded:
        raise CourseFailure(f"{what}: {seen:.0f} ms from the white ball's first move to the replay's end, "
                            f"recorded as {recorded:.0f} ms ({100 * (seen / recorded - 1):+.1f} %, "
                            f"allowed {100 * within:.0f} %)")
    return seen
