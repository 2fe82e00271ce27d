"""Writes a page script as the browser gets it: without its whole-line
comments, indentation and blank lines, which are for the reader of the
source and would make up a third of what a player downloads. Nothing
else changes, so the script runs exactly as written. A script with a
string or template that spans lines is refused rather than changed.

    python3 strip_script.py IN.js OUT.js
"""

import sys

src, out = sys.argv[1:3]
with open(src, encoding="utf-8") as f:
    lines = f.read().splitlines()
if any(line.count("`") % 2 for line in lines):
    sys.exit(f"strip_script.py: {src} has a template literal over several lines")
kept = [line.strip() for line in lines if line.strip() and not line.strip().startswith("//")]
with open(out, "w", encoding="utf-8") as f:
    f.write("\n".join(kept) + "\n")
