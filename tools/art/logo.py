"""The logo: the name set in high-contrast serif capitals, drawn from
geometric strokes (thick and hairline stems, bracketed serifs, an
elliptical bowl for the R), with a hairline rule and a small six-armed
snowflake beneath. One colour on black in the left half; the same shape
in that colour on white in the right half."""

import imaging
import snow

W, H = 220, 73
INK = 15                    # white in the standard 16-colour table
CAP = 36.0                  # cap height in pixels
BASE = 46.0                 # baseline row (the bottom edge of the letters)
THICK, THIN = 6.2, 2.3
SERIF_H, SERIF_OUT = 1.9, 3.2
SS = 4


class Glyph:
    def __init__(self, width):
        self.width = width
        self.polys = []       # filled polygons, in glyph units (y up)
        self.rings = []       # (cx, cy, rx_out, ry_out, rx_in, ry_in, x_min)

    def quad(self, top_l, top_r, bot_l, bot_r, y_top=CAP, y_bot=0.0):
        self.polys.append([(top_l, y_top), (top_r, y_top), (bot_r, y_bot), (bot_l, y_bot)])

    def rect(self, x0, y0, x1, y1):
        self.polys.append([(x0, y1), (x1, y1), (x1, y0), (x0, y0)])

    def serif(self, xl, xr, y, up, left=SERIF_OUT, right=SERIF_OUT):
        """A bracketed serif on a stem whose edges are xl and xr at line y;
        up is True for a serif at the cap line (it hangs down from y)."""
        d = -1 if up else 1
        sh = SERIF_H
        self.polys.append([(xl - left, y), (xr + right, y), (xr + right, y + d * sh * 0.7),
                           (xr + 0.4, y + d * (sh + 2.2)), (xl - 0.4, y + d * (sh + 2.2)),
                           (xl - left, y + d * sh * 0.7)])

    def inside(self, x, y):
        for poly in self.polys:
            if _in_poly(x, y, poly):
                return True
        for (cx, cy, rxo, ryo, rxi, ryi, xmin) in self.rings:
            if x < xmin:
                continue
            if ((x - cx) / rxo) ** 2 + ((y - cy) / ryo) ** 2 <= 1.0 and \
                    ((x - cx + (rxo - rxi) * 0.35) / rxi) ** 2 + ((y - cy) / ryi) ** 2 > 1.0:
                return True
        return False


def _in_poly(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def _v():
    g = Glyph(30)
    g.quad(2.5, 2.5 + 7.4, 13.0, 17.2)
    g.quad(25.6, 27.9, 15.0, 17.2)
    g.serif(2.5, 9.9, CAP, True)
    g.serif(25.6, 27.9, CAP, True, 3.0, 2.6)
    return g


def _a():
    g = Glyph(30)
    g.quad(12.6, 16.2, 1.8, 4.1)           # hairline left stroke
    g.quad(12.6, 16.2, 20.4, 27.6)         # thick right stroke
    g.rect(7.0, 9.6, 22.6, 11.8)           # crossbar
    g.serif(1.8, 4.1, 0.0, False, 2.8, 2.8)
    g.serif(20.4, 27.6, 0.0, False, 3.0, 3.2)
    return g


def _n():
    g = Glyph(30)
    g.rect(3.0, 0.0, 5.3, CAP)             # thin left stem
    g.rect(24.7, 0.0, 27.0, CAP)           # thin right stem
    g.quad(3.0, 9.8, 20.2, 27.0)           # thick diagonal
    g.serif(3.0, 5.3, 0.0, False)
    g.serif(3.0, 5.3, CAP, True, 3.0, 0.0)
    g.serif(24.7, 27.0, CAP, True)
    return g


def _t():
    g = Glyph(27)
    g.rect(10.4, 0.0, 16.6, CAP)           # thick stem
    g.rect(1.0, CAP - 2.4, 26.0, CAP)      # hairline bar
    g.quad(1.0, 2.8, 1.0, 1.4, CAP, CAP - 8.5)   # beak serifs
    g.quad(24.2, 26.0, 25.6, 26.0, CAP, CAP - 8.5)
    g.serif(10.4, 16.6, 0.0, False)
    return g


def _r():
    g = Glyph(28)
    g.rect(3.0, 0.0, 9.2, CAP)             # thick stem
    g.rect(9.2, CAP - 2.4, 15.0, CAP)      # bowl's top hairline start
    g.rect(9.2, 16.6, 15.0, 18.8)          # bowl's bottom hairline start
    g.rings.append((14.0, 26.3, 9.4, 9.7, 6.2, 7.5, 14.0))
    g.quad(13.0, 17.0, 21.0, 27.0, 17.8, 0.0)    # leg
    g.serif(3.0, 9.2, 0.0, False)
    g.serif(3.0, 9.2, CAP, True, 3.2, 0.0)
    g.serif(21.0, 27.0, 0.0, False, 1.2, 2.6)
    return g


def _e():
    g = Glyph(24)
    g.rect(3.0, 0.0, 9.2, CAP)             # thick stem
    g.rect(9.2, CAP - 2.4, 22.0, CAP)      # top arm
    g.rect(9.2, 16.8, 18.4, 19.0)          # middle arm
    g.rect(9.2, 0.0, 22.8, 2.4)            # bottom arm
    g.quad(20.0, 22.0, 21.4, 22.0, CAP, CAP - 7.5)
    g.quad(16.6, 18.4, 16.6, 18.4, 22.0, 13.8)
    g.quad(21.4, 22.8, 20.4, 22.8, 8.5, 0.0)
    g.serif(3.0, 9.2, 0.0, False, 3.2, 0.0)
    g.serif(3.0, 9.2, CAP, True, 3.2, 0.0)
    return g


def _l():
    g = Glyph(23)
    g.rect(3.0, 0.0, 9.2, CAP)
    g.rect(9.2, 0.0, 21.8, 2.4)
    g.quad(20.4, 21.8, 19.4, 21.8, 9.0, 0.0)
    g.serif(3.0, 9.2, 0.0, False, 3.2, 0.0)
    g.serif(3.0, 9.2, CAP, True)
    return g


# Pairs that sit closer than the plain advance (their shapes leave room).
KERN = {("V", "A"): -6.0, ("A", "N"): -1.0, ("T", "R"): -1.0, ("R", "E"): -0.5}
GAP = 2.6


def _layout():
    glyphs = [("V", _v()), ("A", _a()), ("N", _n()), ("T", _t()), ("R", _r()),
              ("E", _e()), ("L", _l())]
    x = 0.0
    placed = []
    prev = None
    for name, g in glyphs:
        if prev is not None:
            x += GAP + KERN.get((prev, name), 0.0)
        placed.append((x, g))
        x += g.width
        prev = name
    total = x
    left = (W - total) / 2
    return [(left + gx, g) for gx, g in placed], left, left + total


def _accent():
    """The set of pixels of the snowflake under the name: the strip's
    dendrite, so that the logo and the falling flakes match."""
    flake = snow.flake("dendrite")
    return {(x, y) for y in range(17) for x in range(17) if flake[y][x]}


ACCENT = _accent()
RULE_Y, ACCENT_TOP = 61, 53


def _ink(x, y, placed, left, right):
    gy = BASE - y
    for gx, g in placed:
        if gx - SERIF_OUT - 1 <= x <= gx + g.width + SERIF_OUT + 1 and g.inside(x - gx, gy):
            return True
    if abs(y - (RULE_Y + 0.5)) <= 0.55 and left + 6 <= x <= right - 6 and abs(x - W / 2) >= 13:
        return True
    return False


def make():
    placed, left, right = _layout()
    img = imaging.Indexed(2 * W, H, 0)
    need = (SS * SS + 1) // 2
    for y in range(H):
        for x in range(W):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    hits += _ink(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS, placed, left, right)
            on = hits >= need or (x - (W // 2 - 8), y - ACCENT_TOP) in ACCENT
            img.rows[y][x] = INK if on else 0
            img.rows[y][W + x] = INK if on else 15
    return img
