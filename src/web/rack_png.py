"""Writes the table as the game starts, at the device pixel ratios the page
offers it, as PNG files: RACK_JS (the rules and the look built for Node)
makes the pixels, this packs them. The page shows the one for its ratio
from the first paint, until its script draws the table itself.

    python3 rack_png.py NODE RACK_JS WORK_DIR RATIO=OUT.png ...
"""

import collections
import os
import struct
import subprocess
import sys
import zlib

node, rack_js, work = sys.argv[1:4]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(row, prev, bpp):
    """The row under each of PNG's five filters, by its filter byte."""
    left = bytes(bpp) + row[:-bpp]
    upleft = bytes(bpp) + prev[:-bpp]
    return [
        b"\x00" + row,
        b"\x01" + bytes((x - a) & 0xFF for x, a in zip(row, left)),
        b"\x02" + bytes((x - b) & 0xFF for x, b in zip(row, prev)),
        b"\x03" + bytes((x - (a + b) // 2) & 0xFF for x, a, b in zip(row, left, prev)),
        b"\x04" + bytes((x - paeth(a, b, c)) & 0xFF for x, a, b, c in zip(row, left, prev, upleft)),
    ]


def png(width, height, rgba):
    # The table has a few hundred colours at most: an indexed picture (with
    # the alpha of each colour) holds the same pixels in a quarter of the
    # bytes; RGBA, 8 bits a channel, where there are more. Each row with
    # whichever filter packs it smallest, so the file is small and its
    # pixels exact.
    pixels = [rgba[i:i + 4] for i in range(0, len(rgba), 4)]
    counts = collections.Counter(pixels)
    colours = [c for c, _ in counts.most_common()] if len(counts) <= 256 else None
    if colours:
        index = {c: i for i, c in enumerate(colours)}
        data = bytes(index[p] for p in pixels)
        stride, bpp, kind = width, 1, 3
    else:
        data, stride, bpp, kind = rgba, width * 4, 4, 6
    rows = []
    prev = bytes(stride)
    for y in range(height):
        row = data[y * stride:(y + 1) * stride]
        rows.append(min(filtered(row, prev, bpp), key=lambda f: len(zlib.compress(f, 9))))
        prev = row
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, kind, 0, 0, 0))
    if colours:
        out += chunk(b"PLTE", b"".join(c[:3] for c in colours))
        alphas = bytes(c[3] for c in colours).rstrip(b"\xff")
        if alphas:
            out += chunk(b"tRNS", alphas)
    return out + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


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
