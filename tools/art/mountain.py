"""The mountain tile: a moonlit range, periodic across its width so that
copies placed side by side join without a seam.

The range is a height field over (x, depth), periodic in x, rendered in an
oblique view front to back (nearer ground hides what lies behind it) with
moonlight from the upper left. Snow lies where the ground is high and not
too steep; steep faces show dark rock; a row of pines stands at the foot.
Two summits are trimmed to points that touch the top row, each marked by
one dark grey pixel there; the rest of the top row and the lowest 15 rows
are black sky and ground."""

import math

import imaging
import palette
import raster

W, H = 200, 122
SS = 3
BASE_Y = 105.5          # screen row of the nearest ground
TILT = 0.36             # rows the view rises per unit of depth
DEPTH = 160
LIGHT = (-0.74, -0.30, 0.60)  # (x, depth, up): from the left, in front, above
_n = math.sqrt(sum(c * c for c in LIGHT))
LIGHT = tuple(c / _n for c in LIGHT)

# (x, depth, height, radius): the big shapes of the range.
# The first two are the summits that reach the top row; their heights are
# calibrated below so that each just touches it.
PEAKS = [[56, 132, 56, 60], [143, 122, 80, 50], [100, 150, 36, 44], [6, 140, 44, 40],
         [104, 96, 34, 40], [186, 92, 30, 34], [80, 62, 22, 34], [124, 54, 18, 30],
         [26, 40, 14, 28], [170, 36, 14, 30], [100, 22, 8, 26]]


def _wrap(dx):
    dx = dx % W
    return dx - W if dx > W / 2 else dx


def _lattice(ix, iz, period, seed):
    return raster.hash_noise(ix % period, iz, seed)


def _value_noise(x, z, cell, seed):
    """Smooth noise in [-1, 1], periodic in x with period W."""
    period = int(round(W / cell))
    gx, gz = x / cell, z / cell
    ix, iz = math.floor(gx), math.floor(gz)
    fx, fz = gx - ix, gz - iz
    sx, sz = fx * fx * (3 - 2 * fx), fz * fz * (3 - 2 * fz)
    a = _lattice(ix, iz, period, seed)
    b = _lattice(ix + 1, iz, period, seed)
    c = _lattice(ix, iz + 1, period, seed)
    d = _lattice(ix + 1, iz + 1, period, seed)
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sz


def _ridged(x, z):
    total, amp = 0.0, 1.0
    for k, cell in enumerate((40.0, 20.0, 10.0, 5.0)):
        n = 1.0 - abs(_value_noise(x, z, cell, 11 + k))
        total += n * n * amp
        amp *= 0.5
    return total / 1.875


def height(x, z):
    h = 0.0
    for (px, pz, ph, r) in PEAKS:
        d = math.hypot(_wrap(x - px), (z - pz) * 1.15)
        if d < r:
            v = ph * (1.0 - d / r) ** 1.35
            h = max(h, v) + 0.25 * min(h, v)
    relief = _ridged(x, z)
    fine = _value_noise(x, z, 6.25, 41) + 0.5 * _value_noise(x, z, 3.125, 42)
    return h * (0.6 + 0.75 * relief) + 1.5 * relief + 1.8 * fine * min(1.0, h / 18.0)


def _top(x):
    """Highest screen row (smallest y) the ground reaches in column x."""
    return min(BASE_Y - height(x + 0.5, z * 0.5) - z * 0.5 * TILT for z in range(2 * DEPTH))


def _calibrate():
    """Scales the two summit peaks so that each one's highest column comes
    out at row 0.5, and returns those columns."""
    summits = []
    for peak in PEAKS[:2]:
        lo, hi = peak[2] * 0.5, peak[2] * 1.5
        for _ in range(22):
            peak[2] = (lo + hi) / 2
            col = min(range(peak[0] - 8, peak[0] + 9), key=lambda c: _top(c % W))
            if _top(col % W) < 0.5:
                hi = peak[2]
            else:
                lo = peak[2]
        summits.append(col % W)
    return summits


SUMMITS = _calibrate()


def _shade(x, z, h):
    e = 0.5
    hx = (height(x + e, z) - height(x - e, z)) / (2 * e)
    hz = (height(x, z + e) - height(x, z - e)) / (2 * e)
    n = (-hx, -hz, 1.0)
    k = 1.0 / math.sqrt(n[0] ** 2 + n[1] ** 2 + 1.0)
    lit = max(0.0, (n[0] * LIGHT[0] + n[1] * LIGHT[1] + n[2] * LIGHT[2]) * k)
    steep = math.hypot(hx, hz)
    snowline = 9 + 8 * _value_noise(x, z, 12.5, 3) + 0.05 * z + 0.3 * max(0.0, 60.0 - z)
    snowy = h > snowline and steep < 2.4 + 0.8 * _value_noise(x, z, 5, 4)
    if snowy:
        c = raster.ramp([(30, 40, 74), (62, 78, 122), (118, 136, 182), (190, 204, 236),
                         (236, 242, 252)], lit ** 1.1)
    else:
        grain = 0.8 + 0.4 * (0.5 + 0.5 * _value_noise(x, z * 2.0, 2.5, 43))
        c = raster.ramp([(6, 8, 16), (14, 17, 30), (30, 34, 54), (62, 68, 94), (96, 104, 132)],
                        (lit ** 1.6) * grain)
    # Nearer ground lies darker, in the shade of the night; the far range
    # takes a little of the blue of the air.
    near = 0.5 + 0.5 * min(1.0, z / 90.0)
    c = (c[0] * near, c[1] * near, c[2] * near)
    haze = min(1.0, z / DEPTH) * 0.18
    return raster.mix(c, (44, 56, 96), haze)


def _pines(img_rgb):
    """Pine silhouettes along the foot, drawn at the supersampled scale,
    wrapped across the tile's edge."""
    trees = []
    x = 3.0
    k = 0
    while x < W:
        size = 6 + 11 * (0.5 + 0.5 * raster.hash_noise(k, 1, 21)) ** 2
        foot = BASE_Y + 1.0 - 2.5 * (0.5 + 0.5 * raster.hash_noise(k, 2, 22))
        trees.append((x, foot, size))
        x += 3.0 + 9 * (0.5 + 0.5 * raster.hash_noise(k, 3, 23)) ** 1.5
        k += 1
    hs, ws = len(img_rgb), len(img_rgb[0])
    for (tx, foot, size) in trees:
        for sy in range(int((foot - size) * SS), int(foot * SS)):
            y = (sy + 0.5) / SS
            t = (y - (foot - size)) / size          # 0 at the tip, 1 at the foot
            tier = (t * 3.2) % 1.0
            half = size * 0.34 * (0.35 + 0.65 * t) * (0.55 + 0.45 * tier)
            if t > 0.93:
                half = 0.6
            for sx in range(int((tx - half) * SS) - 1, int((tx + half) * SS) + 2):
                xx = (sx + 0.5) / SS
                if abs(xx - tx) <= half:
                    lit = 0.5 + 0.5 * max(0.0, min(1.0, (tx - xx) / max(half, 0.1)))
                    c = raster.ramp([(4, 14, 16), (12, 34, 36), (30, 66, 66)], lit * (1 - t * 0.35))
                    if 0 <= sy < hs:
                        img_rgb[sy][sx % ws] = c


def _render():
    hs, ws = H * SS, W * SS
    rgb = [[(0.0, 0.0, 0.0)] * ws for _ in range(hs)]
    for sx in range(ws):
        x = (sx + 0.5) / SS
        ceiling = 1.0
        ymin = hs
        z = 0.0
        while z < DEPTH and ymin > 0:
            h = height(x, z)
            y = BASE_Y - h - z * TILT
            y = max(y, ceiling)
            row = int(y * SS)
            if row < ymin:
                c = _shade(x, z, h)
                for r in range(max(row, 0), ymin):
                    rgb[r][sx] = c
                ymin = row
            z += 0.5
    _pines(rgb)
    return rgb


def make(table):
    rgb = _render()
    candidates = [0] + palette.group_indices("snow", "rock", "pine", "grey", "night")
    tile = imaging.Indexed(W, H, 0)
    cache = {}
    for y in range(H):
        for x in range(W):
            acc = [0.0, 0.0, 0.0]
            for dy in range(SS):
                for dx in range(SS):
                    c = rgb[y * SS + dy][x * SS + dx]
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            key = tuple(int(round(a / (SS * SS))) for a in acc)
            if key not in cache:
                cache[key] = palette.nearest(key, table, candidates)
            tile.rows[y][x] = cache[key]
    # Black sky on the top row except one dark grey tip on each summit;
    # black ground below the foot.
    tip = palette.group_indices("grey")[3]
    for x in range(W):
        tile.rows[0][x] = tip if x in SUMMITS else 0
    for y in range(107, H):
        for x in range(W):
            tile.rows[y][x] = 0
    return tile
