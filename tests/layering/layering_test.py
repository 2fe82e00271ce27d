#!/usr/bin/env python3
"""Checks which files each part of the program reaches through #include.

For every translation unit of a compile database under src/ or tools/,
follows its #include lines as the compiler does: a quoted name is looked up
beside the including file first, then in the -iquote, -I and -isystem
directories of that unit's own command line, in order; an angled name in
the -I and -isystem ones. Headers outside the project are not followed.
Then:

- nothing in src/ reaches a file under tools/, bench/ or tests/;
- the rules (src/game, src/table) reach nothing of src/look, src/shell,
  src/web or src/player, the computer player (src/player) nothing of the
  look or the front ends, and the look nothing of src/shell or src/web;
- in src/ and tools/, a project header is named from an include directory
  ("game/game.h"), never by a path from the including file ("../x.h",
  "game.h" beside it), so that one spelling names one file everywhere.

Usage: layering_test.py SOURCE_DIR COMPILE_COMMANDS.json...
       layering_test.py --self-test
Exit 0 when all hold, 1 with one line per fault otherwise, 77 when a
compile database is missing.
"""
import json
import os
import re
import shlex
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

# (part, what it must not reach)
FORBIDDEN = [
    ("src/", ("tools/", "bench/", "tests/")),
    ("src/game/", ("src/look/", "src/shell/", "src/web/", "src/player/")),
    ("src/table/", ("src/look/", "src/shell/", "src/web/", "src/player/")),
    ("src/player/", ("src/look/", "src/shell/", "src/web/")),
    ("src/look/", ("src/shell/", "src/web/")),
]


def search_dirs(entry):
    """The -iquote, -I and -isystem directories of one compile command."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    cwd = entry.get("directory", ".")
    quote, angled = [], []
    i = 0
    while i < len(args):
        a = args[i]
        for flag, lists in (("-iquote", (quote,)), ("-isystem", (angled,)), ("-I", (angled,))):
            if a == flag and i + 1 < len(args):
                d = args[i + 1]
                i += 1
            elif a.startswith(flag) and len(a) > len(flag):
                d = a[len(flag):]
            else:
                continue
            for lst in lists:
                lst.append(os.path.normpath(os.path.join(cwd, d)))
            break
        i += 1
    return quote, angled


def resolve(name, quoted, including_dir, quote_dirs, angled_dirs):
    """The file the compiler opens for this include, and the directory it
    was found through, or (None, None)."""
    dirs = ([including_dir] + quote_dirs if quoted else []) + angled_dirs
    for d in dirs:
        p = os.path.normpath(os.path.join(d, name))
        if os.path.isfile(p):
            return p, d
    return None, None


def check(source_dir, databases):
    root = os.path.realpath(source_dir)
    faults = []
    seen_faults = set()

    def rel(p):
        return os.path.relpath(os.path.realpath(p), root).replace(os.sep, "/")

    def in_project(p):
        r = rel(p)
        return not r.startswith("../")

    def fault(msg):
        if msg not in seen_faults:
            seen_faults.add(msg)
            faults.append(msg)

    for db in databases:
        with open(db) as f:
            entries = json.load(f)
        for entry in entries:
            tu = os.path.normpath(os.path.join(entry.get("directory", "."), entry["file"]))
            tu_rel = rel(tu)
            if not (tu_rel.startswith("src/") or tu_rel.startswith("tools/")):
                continue
            quote_dirs, angled_dirs = search_dirs(entry)
            reached = {}
            stack = [tu]
            while stack:
                path = stack.pop()
                try:
                    with open(path, errors="replace") as f:
                        text = f.read()
                except OSError:
                    continue
                for m in INCLUDE.finditer(text):
                    quoted, name = m.group(1) == '"', m.group(2)
                    found, through = resolve(name, quoted, os.path.dirname(path), quote_dirs, angled_dirs)
                    if found is None or not in_project(found):
                        continue
                    path_rel = rel(path)
                    if path_rel.startswith(("src/", "tools/")) and through == os.path.dirname(path) and (
                            name.startswith(".") or found != resolve(name, False, "", [], angled_dirs)[0]):
                        fault(f'{path_rel}: "{name}" names {rel(found)} from beside the file; '
                              "name it from an include directory")
                    if found not in reached:
                        reached[found] = path
                        stack.append(found)
            for part, banned in FORBIDDEN:
                if not tu_rel.startswith(part):
                    continue
                for found, by in reached.items():
                    r = rel(found)
                    if r.startswith(banned):
                        fault(f"{tu_rel} reaches {r} (included by {rel(by)})")
    return faults


def self_test():
    """The check fails on a tree like the one it was written against: a page
    that reached the driver's header through an include directory."""
    with tempfile.TemporaryDirectory() as d:
        def write(p, text):
            full = os.path.join(d, p)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        write("src/game/game.h", "#pragma once\n")
        write("src/game/game.cpp", '#include "game/game.h"\n')
        write("src/game/motion.cpp", '#include "../game/game.h"\n#include "look/look.h"\n')
        write("src/look/look.h", "#pragma once\n")
        write("tools/sim/script.h", '#include "game/game.h"\n')
        write("src/web/api.cpp", '#include "game/game.h"\n#include "script.h"\n')
        db = os.path.join(d, "compile_commands.json")
        flags = f"-I{d}/src -I{d}/tools/sim"
        with open(db, "w") as f:
            json.dump([{"directory": d, "file": f"src/{p}", "command": f"c++ {flags} -c src/{p}"}
                       for p in ("game/game.cpp", "game/motion.cpp", "web/api.cpp")], f)
        faults = check(d, [db])
        expected = ["src/web/api.cpp reaches tools/sim/script.h",
                    "src/game/motion.cpp reaches src/look/look.h",
                    '"../game/game.h" names src/game/game.h from beside the file']
        missing = [e for e in expected if not any(e in f for f in faults)]
        if missing or len(faults) != len(expected):
            print("self-test: expected faults", expected, "got", faults)
            return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    databases = sys.argv[2:]
    for db in databases:
        if not os.path.isfile(db):
            print(f"SKIP: no compile database at {db}")
            return 77
    if self_test() != 0:
        return 1
    faults = check(sys.argv[1], databases)
    for f in faults:
        print(f)
    if not faults:
        print(f"layering holds in {', '.join(databases)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
