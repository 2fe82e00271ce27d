#!/usr/bin/env python3
"""The rules version stays beside the kept scenarios.

A recording names the rules version it was made with, and a Dulmar with
other rules refuses it rather than play it as another game. So whenever a
kept scenario's output changes, the version must change too: this test
keeps a digest of every kept output in tests/scenarios/RULES-VERSION and
fails when the outputs changed while kRulesVersion did not (or the version
changed with no reason in the outputs).

After a deliberate change to the rules: raise kRulesVersion in
src/game/recording.h and run this test with --update.
"""
import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCENARIOS = ROOT / "tests" / "scenarios"
HEADER = ROOT / "src" / "game" / "recording.h"


def rules_version():
    m = re.search(r"kRulesVersion\s*=\s*(\d+)\s*;", HEADER.read_text())
    if not m:
        sys.exit(f"FAIL: no kRulesVersion in {HEADER}")
    return int(m.group(1))


def digest(folder):
    h = hashlib.sha256()
    for f in sorted(folder.glob("*.expected")):
        h.update(f.name.encode() + b"\0" + f.read_bytes() + b"\0")
    return h.hexdigest()


def main():
    kept_file = SCENARIOS / "RULES-VERSION"
    version, outputs = rules_version(), digest(SCENARIOS)
    if "--update" in sys.argv:
        kept_file.write_text(f"rules {version}\nsha256 {outputs}\n")
        print(f"kept: rules {version}, outputs {outputs}")
        return 0
    kept = dict(line.split(" ", 1) for line in kept_file.read_text().splitlines() if line)
    kept_version, kept_outputs = int(kept["rules"]), kept["sha256"]
    if outputs != kept_outputs and version == kept_version:
        print(f"FAIL: the kept scenarios' outputs changed but the rules version is still {version}:")
        print("  recordings made before would now play as other games. Raise kRulesVersion in")
        print("  src/game/recording.h, then run tests/rules_version_test.py --update.")
        return 1
    if outputs == kept_outputs and version != kept_version:
        print(f"FAIL: the rules version is {version} but the kept outputs are those of version {kept_version}:")
        print("  run tests/rules_version_test.py --update if the version was raised on purpose.")
        return 1
    if outputs != kept_outputs or version != kept_version:
        print("FAIL: rules version and kept outputs both changed; run tests/rules_version_test.py --update")
        return 1
    print(f"ok: rules {version} and the kept outputs agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
