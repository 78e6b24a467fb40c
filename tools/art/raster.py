"""A small supersampling rasteriser for shaded vector shapes.

A picture is a list of parts drawn back to front. Each part has a shape
that answers, for a sample point, whether the point is inside and the
surface normal there (as if the shape were a rounded solid), and a
material that turns the normal into a colour. Pixels are averaged from
SxS samples; a pixel is opaque when at least half its samples are."""

import math

LIGHT = (-0.52, -0.70, 0.49)  # moonlight from the upper left, toward the viewer
_n = math.sqrt(sum(c * c for c in LIGHT))
LIGHT = tuple(c / _n for c in LIGHT)


def lambert(n):
    return max(0.0, n[0] * LIGHT[0] + n[1] * LIGHT[1] + n[2] * LIGHT[2])


class Ellipse:
    def __init__(self, cx, cy, rx, ry, angle=0.0, flat=0.0):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.c, self.s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        self.flat = flat
        r = max(rx, ry)
        self.bbox = (cx - r, cy - r, cx + r, cy + r)

    def hit(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        u = (dx * self.c + dy * self.s) / self.rx
        v = (-dx * self.s + dy * self.c) / self.ry
        d = u * u + v * v
        if d >= 1.0:
            return None
        nz = math.sqrt(1.0 - d) + self.flat
        nx = u * self.c - v * self.s
        ny = u * self.s + v * self.c
        k = 1.0 / math.sqrt(nx * nx + ny * ny + nz * nz)
        return (nx * k, ny * k, nz * k)


class Capsule:
    """A limb: a segment from a to b whose radius runs from ra to rb."""

    def __init__(self, a, b, ra, rb=None, flat=0.0):
        self.a, self.b = a, b
        self.ra, self.rb = ra, (ra if rb is None else rb)
        self.flat = flat
        r = max(self.ra, self.rb)
        self.bbox = (min(a[0], b[0]) - r, min(a[1], b[1]) - r,
                     max(a[0], b[0]) + r, max(a[1], b[1]) + r)
        self.dx, self.dy = b[0] - a[0], b[1] - a[1]
        self.len2 = self.dx * self.dx + self.dy * self.dy or 1e-9

    def hit(self, x, y):
        t = ((x - self.a[0]) * self.dx + (y - self.a[1]) * self.dy) / self.len2
        t = min(1.0, max(0.0, t))
        px, py = self.a[0] + t * self.dx, self.a[1] + t * self.dy
        r = self.ra + (self.rb - self.ra) * t
        ex, ey = x - px, y - py
        d2 = ex * ex + ey * ey
        if d2 >= r * r:
            return None
        nz = math.sqrt(1.0 - d2 / (r * r)) + self.flat
        nx, ny = ex / r, ey / r
        k = 1.0 / math.sqrt(nx * nx + ny * ny + nz * nz)
        return (nx * k, ny * k, nz * k)


class Polygon:
    def __init__(self, points, normal=(0.0, 0.0, 1.0)):
        self.points = points
        self.normal = normal
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def hit(self, x, y):
        inside = False
        pts = self.points
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return self.normal if inside else None


class Part:
    def __init__(self, shape, material, group, depth_shade=1.0):
        self.shape = shape
        self.material = material
        self.group = group
        self.depth_shade = depth_shade


def render(parts, width, height, ss=4):
    """Returns (colour rows, group rows); colour None where transparent."""
    colours = [[None] * width for _ in range(height)]
    groups = [[None] * width for _ in range(height)]
    offsets = [(i + 0.5) / ss for i in range(ss)]
    need = (ss * ss + 1) // 2
    boxes = [p.shape.bbox for p in parts]
    for py in range(height):
        for px in range(width):
            live = [i for i, b in enumerate(boxes)
                    if b[0] <= px + 1 and b[2] >= px and b[1] <= py + 1 and b[3] >= py]
            if not live:
                continue
            acc = [0.0, 0.0, 0.0]
            count = 0
            votes = {}
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    for i in reversed(live):
                        n = parts[i].shape.hit(x, y)
                        if n is not None:
                            c = parts[i].material(n, x, y, parts[i])
                            acc[0] += c[0]
                            acc[1] += c[1]
                            acc[2] += c[2]
                            count += 1
                            votes[i] = votes.get(i, 0) + 1
                            break
            if count >= need:
                colours[py][px] = tuple(a / count for a in acc)
                top = max(sorted(votes), key=lambda k: votes[k])
                groups[py][px] = (top, parts[top].group)
    return colours, groups


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ramp(keys, t):
    """Colour at t in [0, 1] along evenly spaced key colours."""
    t = min(1.0, max(0.0, t)) * (len(keys) - 1)
    k = min(int(t), len(keys) - 2)
    return mix(keys[k], keys[k + 1], t - k)


def hash_noise(x, y, seed=0):
    """Deterministic value in [-1, 1) for an integer lattice point."""
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFF) / 32768.0 - 1.0
