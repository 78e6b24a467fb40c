"""Checks the written resources against the layouts the saver relies on.
Every failed check is collected; the caller exits non-zero if any failed."""

import struct

import imaging
import palette


class Checker:
    def __init__(self):
        self.failures = []
        self.passed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failures.append(what)


def _check_header(c, name, fields, width, height, bits):
    c.check(fields["magic"] == b"BM", name + ": starts with BM")
    c.check(fields["bi_size"] == 40, name + ": 40-byte info header")
    c.check(fields["width"] == width and fields["height"] == height,
            name + ": %dx%d bottom-up" % (width, height))
    c.check(fields["planes"] == 1, name + ": one plane")
    c.check(fields["bits"] == bits, name + ": %d bits per pixel" % bits)
    c.check(fields["compression"] == 0, name + ": uncompressed")
    c.check(fields["clr_used"] == 0, name + ": biClrUsed 0")
    stride = ((width * bits + 31) // 32) * 4
    c.check(fields["offset"] == 14 + 40 + 4 * (1 << bits),
            name + ": bits follow the full colour table")
    c.check(fields["length"] == fields["offset"] + stride * height
            and fields["file_size"] == fields["length"],
            name + ": file size matches the rows")


def check_bear(c, data):
    fields, table, img = imaging.read_bmp(data)
    _check_header(c, "bear", fields, 240, 300, 8)
    c.check(table == palette.scene_table(), "bear: table is the scene palette")
    c.check(table[0:10] == palette.STATIC_LOW and table[246:] == palette.STATIC_HIGH,
            "bear: static colours in their places")
    c.check(table[97] == (165, 33, 33), "bear: entry 97 is (165,33,33)")
    art = table[10:246]
    c.check(len(set(art)) == 236 and (0, 0, 0) not in art and (255, 255, 255) not in art,
            "bear: artwork colours distinct and neither black nor white")
    mismatched = 0
    black_opaque = 0
    opaque_per_frame = [0, 0, 0]
    bottom_rows = [0, 0, 0]
    for y in range(300):
        row = img.rows[y]
        for x in range(120):
            p, q = row[x], row[120 + x]
            if p == 0 and q == 255:
                continue
            if p == 255 and q == 255:
                opaque_per_frame[y // 100] += 1
                continue
            if p != q:
                mismatched += 1
            if p == 0:
                black_opaque += 1
            opaque_per_frame[y // 100] += 1
            if y % 100 >= 85:
                bottom_rows[y // 100] += 1
    c.check(mismatched == 0, "bear: mask half repeats the picture (%d mismatches)" % mismatched)
    c.check(black_opaque == 0, "bear: no opaque pixel is black (%d found)" % black_opaque)
    c.check(all(n > 2500 for n in opaque_per_frame),
            "bear: every frame holds a bear (%s opaque pixels)" % opaque_per_frame)
    c.check(all(n > 100 for n in bottom_rows), "bear: skis near the bottom of every frame")
    frames = [tuple(tuple(img.rows[f * 100 + y][:120]) for y in range(100)) for f in range(3)]
    c.check(len(set(frames)) == 3, "bear: three different frames")


def check_snow(c, data):
    fields, table, img = imaging.read_bmp(data)
    _check_header(c, "snow", fields, 36, 90, 1)
    c.check(table == [(0, 0, 0), (255, 255, 255)], "snow: table black then white")
    bad = 0
    frames = []
    for f in range(5):
        shape = []
        for y in range(18):
            row = img.rows[f * 18 + y]
            for x in range(18):
                if row[x] != 1 - row[18 + x]:
                    bad += 1
            shape.append(tuple(row[:18]))
        frames.append(tuple(shape))
    c.check(bad == 0, "snow: mask half is the picture inverted (%d mismatches)" % bad)
    c.check(len(set(frames)) == 5, "snow: five distinct flakes")
    c.check(all(sum(map(sum, fr)) >= 12 for fr in frames), "snow: every flake has pixels")
    symmetric = all(fr[y][x] == fr[y][16 - x] == fr[16 - y][x]
                    for fr in frames for y in range(17) for x in range(17))
    c.check(symmetric, "snow: flakes mirror-symmetric about their centre")


def check_mountain(c, data):
    fields, table, img = imaging.read_bmp(data)
    _check_header(c, "mountain", fields, 200, 122, 8)
    c.check(table == palette.scene_table(), "mountain: table is the scene palette")
    top = [(x, v) for x, v in enumerate(img.rows[0]) if v != 0]
    dark_grey = all(max(table[v]) < 100 and max(table[v]) - min(table[v]) < 24
                    for _, v in top)
    c.check(len(top) == 2 and dark_grey and top[0][1] != 0,
            "mountain: exactly two dark grey pixels in the top row (%s)" % top)
    for x, _ in top:
        c.check(img.rows[1][x] != 0, "mountain: top-row pixel at %d sits on a peak" % x)
    c.check(all(v == 0 for y in range(107, 122) for v in img.rows[y]),
            "mountain: lowest 15 rows black")
    # The tile repeats: the change across the seam must be no larger than
    # the typical change between neighbouring columns inside the tile.
    def column_diff(a, b):
        return sum(abs(table[img.rows[y][a]][k] - table[img.rows[y][b]][k])
                   for y in range(122) for k in range(3))
    inner = sorted(column_diff(x, x + 1) for x in range(199))
    seam = column_diff(199, 0)
    c.check(seam <= inner[int(len(inner) * 0.9)],
            "mountain: no seam between column 199 and 0 (%d vs 90th pct %d)"
            % (seam, inner[int(len(inner) * 0.9)]))
    tops = []
    for x in range(200):
        col = [img.rows[y][x] for y in range(122)]
        first = next((y for y, v in enumerate(col) if v != 0), 122)
        tops.append(first)
    c.check(max(tops) < 107, "mountain: the range covers every column")
    c.check(abs(tops[199] - tops[0]) <= 3, "mountain: ridge line joins across the seam")


def check_logo(c, data):
    fields, table, img = imaging.read_bmp(data)
    _check_header(c, "logo", fields, 440, 73, 4)
    c.check(table == palette.STANDARD16, "logo: standard 16-colour table")
    colours = set()
    bad = 0
    ink = 0
    for y in range(73):
        row = img.rows[y]
        for x in range(220):
            p, q = row[x], row[220 + x]
            if p == 0:
                if q != 15:
                    bad += 1
            else:
                colours.add(p)
                ink += 1
                if q != p:
                    bad += 1
    c.check(bad == 0, "logo: mask half is the shape on white (%d mismatches)" % bad)
    c.check(len(colours) == 1, "logo: drawn in one colour (%s)" % sorted(colours))
    c.check(ink > 1500, "logo: the wordmark has ink (%d pixels)" % ink)


def check_icon(c, data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    c.check((reserved, kind, count) == (0, 1, 1), "icon: one-image icon directory")
    w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    c.check((w, h, colours, bits) == (32, 32, 16, 4), "icon: 32x32, 16 colours, 4 bits")
    c.check(offset == 22 and offset + size == len(data), "icon: image fills the file")
    bi = struct.unpack_from("<IiiHHIIiiII", data, offset)
    c.check(bi[0] == 40 and bi[1] == 32 and bi[2] == 64 and bi[3] == 1 and bi[4] == 4,
            "icon: header 32 wide, biHeight 64, 4 bits")
    c.check(size == 40 + 64 + 512 + 128, "icon: XOR and AND bitmaps present")
    table = [struct.unpack_from("<BBBB", data, offset + 40 + 4 * i)[:3][::-1] for i in range(16)]
    c.check(table == palette.STANDARD16, "icon: standard 16-colour table")
    xor = data[offset + 104: offset + 104 + 512]
    mask = data[offset + 616: offset + 744]
    transparent = opaque = stray = 0
    for y in range(32):
        for x in range(32):
            m = (mask[y * 4 + x // 8] >> (7 - x % 8)) & 1
            v = (xor[y * 16 + x // 2] >> (4 if x % 2 == 0 else 0)) & 15
            if m:
                transparent += 1
                if v:
                    stray += 1
            else:
                opaque += 1
    c.check(transparent > 100 and opaque > 200, "icon: both background and picture")
    c.check(stray == 0, "icon: transparent pixels are black in the XOR bitmap")


def run(read):
    """read(name) gives a resource file's bytes; returns the Checker."""
    c = Checker()
    check_bear(c, read("bear.bmp"))
    check_snow(c, read("snow.bmp"))
    check_mountain(c, read("mountain.bmp"))
    check_logo(c, read("logo.bmp"))
    check_icon(c, read("vantrel.ico"))
    return c
