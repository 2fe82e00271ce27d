"""Writes the table as the game starts, at the device pixel ratios the page
offers it, as PNG files: RACK_JS (the rules and the look built for Node)
makes the pixels, this packs them. The page shows the one for its ratio
from the first paint, until its script draws the table itself.

    python3 rack_png.py NODE RACK_JS WORK_DIR RATIO=OUT.png ...
"""

import os
import struct
import subprocess
import sys
import zlib

node, rack_js, work = sys.argv[1:4]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rgba):
    # Straight RGBA, 8 bits a channel; each row with filter 0 (none) or 2
    # (up), whichever packs smaller, so the file is small and its pixels exact.
    stride = width * 4
    rows = []
    prev = bytes(stride)
    for y in range(height):
        row = rgba[y * stride:(y + 1) * stride]
        up = bytes((a - b) & 0xFF for a, b in zip(row, prev))
        rows.append(b"\x02" + up if len(zlib.compress(up, 9)) < len(zlib.compress(row, 9)) else b"\x00" + row)
        prev = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


os.makedirs(work, exist_ok=True)
for job in sys.argv[4:]:
    ratio, out = job.split("=", 1)
    raw = os.path.join(work, "rack-%s.rgba" % ratio)
    subprocess.run([node, rack_js, ratio, raw], check=True)
    with open(raw, "rb") as f:
        data = f.read()
    head, pixels = data.split(b"\n", 1)
    width, height = (int(v) for v in head.split())
    if len(pixels) != width * height * 4:
        sys.exit("rack_png.py: %s has %d bytes, not %d x %d x 4" % (raw, len(pixels), width, height))
    with open(out, "wb") as f:
        f.write(png(width, height, pixels))
