#!/usr/bin/env python3
"""Turns the program's icon (resources/vantrel.ico) into the PNG files that
the desktop shows in menus and launchers:

  resources/icons/vantrel_32.png    the 32 x 32 image as it is
  resources/icons/vantrel_128.png   the same, four times larger, each pixel
                                    a 4 x 4 block so it stays crisp

Pixels the icon's AND mask lets the background show through become fully
transparent; every other pixel takes its colour from the XOR image.

Usage: icon_png.py [--check]   (--check only compares the PNGs already
there with what the icon gives, and exits 1 when they differ)

Standard library only; the output depends on the icon alone, so running it
twice gives byte-identical files."""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.normpath(os.path.join(HERE, "..", "..", "resources"))
ICON = os.path.join(RESOURCES, "vantrel.ico")
OUT_DIR = os.path.join(RESOURCES, "icons")
SIZES = (32, 128)


def read_ico(data):
    """The largest image of an .ico file as rows of (r, g, b, a): the
    directory entry, then a BITMAPINFOHEADER with the doubled height, the
    colour table, the bottom-up XOR rows and the 1-bit AND rows."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count < 1:
        raise ValueError("not an icon file")
    best = None
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        w, h = w or 256, h or 256
        if best is None or w * h > best[0] * best[1]:
            best = (w, h, size, offset)
    width, height, size, offset = best
    if offset + size > len(data):
        raise ValueError("icon image runs past the end of the file")
    (bi_size, bi_width, bi_height, _, bits, compression,
     _, _, _, clr_used, _) = struct.unpack_from("<IiiHHIIiiII", data, offset)
    if compression != 0 or bits not in (1, 4, 8) or bi_width != width or bi_height != 2 * height:
        raise ValueError("unsupported icon image (%d bits, compression %d)" % (bits, compression))
    colours = clr_used or (1 << bits)
    table = []
    for i in range(colours):
        b, g, r, _ = struct.unpack_from("<BBBB", data, offset + bi_size + 4 * i)
        table.append((r, g, b))
    xor_base = offset + bi_size + 4 * colours
    xor_stride = ((width * bits + 31) // 32) * 4
    and_base = xor_base + xor_stride * height
    and_stride = ((width + 31) // 32) * 4
    if and_base + and_stride * height > offset + size:
        raise ValueError("icon image is shorter than its header says")

    def sample(base, stride, depth, x, y):
        row = base + (height - 1 - y) * stride
        bit = x * depth
        return (data[row + bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)

    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if sample(and_base, and_stride, 1, x, y):
                row.append((0, 0, 0, 0))
            else:
                row.append(table[sample(xor_base, xor_stride, bits, x, y)] + (255,))
        rows.append(row)
    return rows


def scale(rows, factor):
    """Nearest-neighbour enlargement by a whole factor."""
    out = []
    for row in rows:
        wide = [p for p in row for _ in range(factor)]
        out.extend(list(wide) for _ in range(factor))
    return out


def png_rgba(rows):
    """An 8-bit RGBA PNG of rows of (r, g, b, a)."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def build():
    with open(ICON, "rb") as f:
        rows = read_ico(f.read())
    base = len(rows)
    files = {}
    for size in SIZES:
        if size % base:
            raise ValueError("the icon is %d pixels wide; %d is no multiple" % (base, size))
        files["vantrel_%d.png" % size] = png_rgba(scale(rows, size // base))
    return files


def main(argv):
    files = build()
    stale = []
    for name, data in files.items():
        path = os.path.join(OUT_DIR, name)
        if "--check" in argv:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(name)
        else:
            os.makedirs(OUT_DIR, exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    for name in stale:
        print("STALE: resources/icons/%s does not match resources/vantrel.ico "
              "(run tools/art/icon_png.py)" % name)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
