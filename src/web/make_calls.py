"""Makes the three sides of the page's compiled calls from their one list
(calls.txt): the C declarations that web_api.cpp's definitions must match,
the module's export list, and the page's JavaScript side.

    python3 make_calls.py calls.txt HEADER.h EXPORTS.txt CALLS.js

calls.txt says what its lines hold. Each output is written only where it
changed, so that a build does not redo what depends on it.
"""

import re
import sys

LINE = re.compile(r"^(\w+):\s+(.+?)\s*\b(dm_\w+)\((.*)\)$")
PARAM = re.compile(r"^(.+?)\s*\b(\w+)$")
# The table's own types, as C has them.
C_TYPES = {"clock": "double", "flag": "int", "text": "const char*"}


def read(path):
    calls = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = LINE.match(line)
            if not m:
                sys.exit(f"{path}:{number}: not a call: {line}")
            name, result, function, params = m.groups()
            args = []
            for p in filter(None, (p.strip() for p in params.split(","))):
                pm = PARAM.match(p)
                if not pm:
                    sys.exit(f"{path}:{number}: not a parameter: {p}")
                args.append(pm.groups())
            if sum(t == "clock" for t, _ in args) > 1:
                sys.exit(f"{path}:{number}: more than one clock")
            calls.append((name, result, function, args))
    names = [c[0] for c in calls]
    for n in names:
        if names.count(n) > 1:
            sys.exit(f"{path}: the name {n} is given twice")
    return calls


def header(calls):
    out = ["// Made by make_calls.py from calls.txt: the page's compiled calls as C",
           "// declares them. web_api.cpp defines each, and a definition that differs",
           "// from its declaration here does not compile.",
           "#pragma once", "", "#include <cstdint>", "", 'extern "C" {']
    for _, result, function, args in calls:
        params = ", ".join(f"{C_TYPES.get(t, t)} {n}" for t, n in args)
        out.append(f"{C_TYPES.get(result, result)} {function}({params});")
    out += ["}", ""]
    return "\n".join(out)


def script(calls):
    out = ["// Made by make_calls.py from calls.txt: the module M's compiled calls under",
           "// the page's names; a call that takes the page's clock reads it now where",
           "// it is given no reading.",
           "function moduleCalls(M, clock) {",
           "  const text = (ptr) => M.UTF8ToString(ptr);",
           "  return {"]
    for name, result, function, args in calls:
        given = [n for t, n in args if t != "clock"]
        given += [f"{n} = clock()" for t, n in args if t == "clock"]
        passed = ", ".join(f"{n} ? 1 : 0" if t == "flag" else n for t, n in args)
        call = f"M._{function}({passed})"
        if result == "flag":
            call += " !== 0"
        elif result == "text":
            call = f"text({call})"
        elif result == "std::uint32_t":
            call += " >>> 0"
        out.append(f"    {name}: ({', '.join(given)}) => {call},")
    out += ["  };", "}", ""]
    return "\n".join(out)


def write(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    table, header_out, exports_out, script_out = sys.argv[1:5]
    calls = read(table)
    write(header_out, header(calls))
    write(exports_out, "".join(f"_{c[2]}\n" for c in calls))
    write(script_out, script(calls))


if __name__ == "__main__":
    main()
