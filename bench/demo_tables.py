#!/usr/bin/env python3
"""The demo from tables of random games: each table is one to four random
shots from the rack, played to rest (tables where the game ended or no win
is left are drawn again); the driver's `demo` then plays on. Prints how
many it won, and each table's balls left, the demo's shots and its end.

Usage: demo_tables.py PATH_TO_DULMAR_SIM [--tables N] [--seed S]
"""
import argparse
import json
import random
import subprocess


def lines(sim, script):
    out = subprocess.run([sim], input=script, capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sim")
    parser.add_argument("--tables", type=int, default=20)
    parser.add_argument("--seed", type=int, default=2027)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    results, drawn = [], 0
    while len(results) < args.tables:
        drawn += 1
        script = "box hold\n"
        for _ in range(rng.randint(1, 4)):
            script += f"mouse {rng.uniform(0, 314):.2f} {rng.uniform(0, 463):.2f}\ndblclick\nrun 8000\n"
        probe = lines(args.sim, script + "session\ndump\n")
        session, dump = probe[-2]["session"], probe[-1]
        if session["endBox"] != 0 or not dump["balls"][5]["Visible"] or dump["BallsLeft"] == 0:
            continue
        out = lines(args.sim, script + "demo\n")
        demo = next(o["demo"] for o in out if "demo" in o)
        won = any(o.get("message") == "You Won!!!" for o in out)
        results.append((dump["BallsLeft"], demo["shots"], demo["end"], won))
    print(f"{sum(r[3] for r in results)} of {len(results)} won ({drawn} random tables drawn)")
    for left, shots, end, won in results:
        print(f"{left} balls left: {shots} shots, {end}{', won' if won else ''}")


if __name__ == "__main__":
    main()
