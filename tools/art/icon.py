"""The program icon: a polar bear on skis, simplified to head, body, legs,
one arm with its pole and a red scarf so that it reads at 32 x 32, in the
standard 16 colours with a black outline; the background is transparent
through the AND mask."""

import imaging
import palette
import raster
from raster import Capsule, Ellipse, Part

BLACK, DARK_RED, DARK_BLUE, LIGHT_GREY, GREY = 0, 1, 4, 7, 8
RED, BLUE, WHITE = 9, 12, 15


def _flat(levels):
    """A material of flat colour bands by how much moonlight falls on it."""
    def material(n, x, y, part):
        lit = raster.lambert(n) * part.depth_shade
        for threshold, index in levels:
            if lit >= threshold:
                return palette.STANDARD16[index]
        return palette.STANDARD16[levels[-1][1]]
    return material


FUR = _flat([(0.42, WHITE), (0.16, LIGHT_GREY), (0.0, GREY)])
SCARF = _flat([(0.45, RED), (0.0, DARK_RED)])
SKI = _flat([(0.0, BLUE)])
DARK_SKI = _flat([(0.0, DARK_BLUE)])
POLE = _flat([(0.0, GREY)])
INK = _flat([(0.0, BLACK)])


def _parts():
    p = []
    p.append(Part(Capsule((0.8, 26.0), (24.0, 26.0), 0.7), DARK_SKI, "ski_far"))
    p.append(Part(Capsule((24.0, 26.0), (26.4, 24.0), 0.7), DARK_SKI, "ski_far"))
    p.append(Part(Capsule((2.0, 27.6), (27.0, 27.6), 0.95), SKI, "ski"))
    p.append(Part(Capsule((27.0, 27.6), (29.6, 25.4), 0.9), SKI, "ski"))
    p.append(Part(Capsule((11.5, 19.5), (8.8, 25.0), 3.0, 2.3), FUR, "leg_back", 0.8))
    p.append(Part(Ellipse(10.4, 25.6, 3.1, 1.5), FUR, "leg_back", 0.8))
    p.append(Part(Ellipse(13.5, 16.8, 7.2, 7.4, 28), FUR, "body"))
    p.append(Part(Capsule((15.5, 11.0), (10.5, 10.0), 1.5, 1.3), SCARF, "scarf"))
    p.append(Part(Capsule((10.5, 10.0), (7.0, 11.6), 1.3, 1.0), SCARF, "scarf"))
    p.append(Part(Ellipse(17.4, 4.4, 2.1, 2.1), FUR, "ear"))
    p.append(Part(Ellipse(20.6, 8.4, 5.3, 4.8), FUR, "head"))
    p.append(Part(Ellipse(25.8, 10.0, 3.7, 2.5, 12, 0.2), FUR, "head"))
    p.append(Part(Capsule((15.5, 12.2), (21.0, 13.2), 1.9, 1.8), SCARF, "scarf"))
    p.append(Part(Capsule((15.0, 20.0), (18.5, 25.0), 3.0, 2.3), FUR, "leg_front"))
    p.append(Part(Ellipse(19.8, 25.6, 3.2, 1.5), FUR, "leg_front"))
    p.append(Part(Capsule((17.5, 15.0), (22.6, 18.0), 2.1, 1.7), FUR, "arm"))
    p.append(Part(Ellipse(23.0, 18.2, 1.9, 1.8), FUR, "arm"))
    p.append(Part(Ellipse(29.0, 9.3, 1.15, 1.05), INK, "nose"))
    return p


def make():
    colours, groups = raster.render(_parts(), 32, 32)
    img = imaging.Indexed(32, 32, 0)
    mask = imaging.Indexed(32, 32, 1)
    allowed = [BLACK, DARK_RED, DARK_BLUE, LIGHT_GREY, GREY, RED, BLUE, WHITE]
    for y in range(32):
        for x in range(32):
            c = colours[y][x]
            if c is not None:
                img.rows[y][x] = palette.nearest(c, palette.STANDARD16, allowed)
                mask.rows[y][x] = 0
    # A black outline around the figure, outside its pixels.
    opaque = [[mask.rows[y][x] == 0 for x in range(32)] for y in range(32)]
    for y in range(32):
        for x in range(32):
            if opaque[y][x]:
                continue
            if any(0 <= x + dx < 32 and 0 <= y + dy < 32 and opaque[y + dy][x + dx]
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                img.rows[y][x] = BLACK
                mask.rows[y][x] = 0
    # The pole, a black line from above the paw to the snow behind the
    # front foot, with the paw drawn over it; then the eye.
    paw = {(x, y) for y in range(17, 20) for x in range(22, 25)}
    x0, y0, x1, y1 = 25, 13, 10, 29
    for i in range(17):
        t = i / 16
        x, y = int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t))
        if (x, y) not in paw:
            img.rows[y][x] = BLACK
            mask.rows[y][x] = 0
    img.rows[7][23] = BLACK
    return img, mask
