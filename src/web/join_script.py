"""Joins the page's script from its parts, in the order given, into the one
classic script that the page loads: strict, and inside one function, so
that the parts share their names with each other and with nothing else.

    python3 join_script.py OUT.js PART.js...
"""

import sys

out, parts = sys.argv[1], sys.argv[2:]
joined = ['"use strict";', "(() => {"]
for part in parts:
    with open(part, encoding="utf-8") as f:
        joined += ["  " + line if line else "" for line in f.read().splitlines()]
joined.append("})();")
with open(out, "w", encoding="utf-8") as f:
    f.write("\n".join(joined) + "\n")
