"""The bear strip: three frames of a polar bear on cross-country skis,
seen from the side and moving right, in a diagonal stride played
0, 1, 2, 1. Frame 1 is the passing pose (the feet close, the near
pole swinging forward with its tip trailing across the legs, the far pole
planted ahead and being pushed past), so that poles and skis show in
every frame; frames 0 and 2 are the two extremes (one leg gliding forward, the other
pushing back; the forward arm plants its pole, the rear arm has pushed
through). The picture half is on black, the mask half the same picture
on white."""

import math

import imaging
import palette
import raster
from raster import Capsule, Ellipse, Part

FRAME_W, FRAME_H = 120, 100

FUR = [(52, 60, 92), (92, 104, 140), (140, 152, 184), (190, 200, 222),
       (228, 233, 244), (248, 246, 236), (253, 249, 230)]
RED = [(70, 10, 16), (130, 22, 26), (180, 36, 36), (224, 56, 46), (250, 120, 100)]
SKI = [(16, 28, 84), (30, 62, 160), (66, 122, 226), (146, 192, 255)]
STEEL = [(56, 62, 78), (118, 128, 146), (204, 212, 226)]
INK = (26, 30, 50)
OUTLINE = (30, 34, 58)
CONTOUR = (70, 80, 118)


def _shade(n, part):
    lit = raster.lambert(n)
    return (0.04 + 0.96 * lit ** 1.25) * part.depth_shade


def fur(n, x, y, part):
    s = _shade(n, part) + 0.05 * raster.hash_noise(int(x * 2), int(y * 2), 7)
    return raster.ramp(FUR, s * 1.05)


def red(n, x, y, part):
    return raster.ramp(RED, _shade(n, part) * 1.1)


def ski(n, x, y, part):
    return raster.ramp(SKI, _shade(n, part) * 1.05)


def steel(n, x, y, part):
    return raster.ramp(STEEL, 0.3 + 0.7 * _shade(n, part))


def ink(n, x, y, part):
    return raster.mix(INK, (90, 96, 130), max(0.0, raster.lambert(n) - 0.6) * 1.2)


def _ik(root, target, l1, l2, prefer_x):
    """Middle joint of a two-bone limb; prefer_x picks the bend side."""
    dx, dy = target[0] - root[0], target[1] - root[1]
    d = max(1e-6, min(math.hypot(dx, dy), l1 + l2 - 1e-3))
    a = math.atan2(dy, dx)
    alpha = math.acos(max(-1.0, min(1.0, (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d))))
    options = [(root[0] + l1 * math.cos(a + s * alpha), root[1] + l1 * math.sin(a + s * alpha))
               for s in (1, -1)]
    return max(options, key=lambda p: p[0] * prefer_x)


# Per frame: hip, feet (near, far), paws (near, far), pole tips (near, far),
# scarf-tail end, and how far the far heel is lifted.
POSES = [
    dict(hip=(51, 63), near_foot=(70, 89), far_foot=(37, 88.5),
         near_paw=(41, 61), far_paw=(83, 52), near_tip=(9, 93), far_tip=(72, 94.5),
         tails=[(-19, -2), (-15, 5)], lean=27),
    dict(hip=(53, 61), near_foot=(62, 89), far_foot=(45, 88.8),
         near_paw=(66, 58), near_tip=(31, 91.5), far_paw=(77, 56), far_tip=(70, 94.5),
         tails=[(-18, 2), (-14, 8)], lean=24),
    dict(hip=(51, 63), near_foot=(37, 89), far_foot=(70, 88.5),
         near_paw=(84, 53), far_paw=(42, 60), near_tip=(73, 95), far_tip=(10, 92.5),
         tails=[(-19, 5), (-16, 10)], lean=27),
]


def _ski_parts(foot, lift, material, group, depth):
    y = 93.2 - lift
    tail, front = foot[0] - 38, foot[0] + 40
    shapes = [Capsule((tail, y), (front - 9, y), 1.35, 1.35, 0.2),
              Capsule((front - 9, y), (front - 3.5, y - 1.8), 1.35, 1.25, 0.2),
              Capsule((front - 3.5, y - 1.8), (front - 0.5, y - 5.0), 1.25, 1.0, 0.2)]
    return [Part(s, material, group, depth) for s in shapes]


def _leg_parts(hip, foot, group, depth):
    knee = _ik(hip, (foot[0] - 2, foot[1] - 3), 15, 14.5, +1)
    ankle = (foot[0] - 2, foot[1] - 3)
    return [Part(Capsule(hip, knee, 8.5, 6.5), fur, group, depth),
            Part(Capsule(knee, ankle, 6.5, 4.8), fur, group, depth),
            Part(Ellipse(foot[0] + 1.5, foot[1] + 0.6, 7.0, 3.6, 0, 0.2), fur, group, depth)]


def _arm_parts(shoulder, paw, group, depth):
    elbow = _ik(shoulder, paw, 15.0, 14.0, -1)
    return [Part(Capsule(shoulder, elbow, 6.0, 4.8), fur, group, depth),
            Part(Capsule(elbow, paw, 4.8, 4.0), fur, group, depth),
            Part(Ellipse(paw[0], paw[1], 4.3, 4.0), fur, group + "_paw", depth)]


def _pole_parts(paw, tip, group, depth):
    dx, dy = tip[0] - paw[0], tip[1] - paw[1]
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    top = (paw[0] - ux * 5, paw[1] - uy * 5)
    basket = (tip[0] - ux * 4.5, tip[1] - uy * 4.5)
    px, py = -uy, ux
    return [Part(Capsule(top, tip, 0.78), steel, group, depth),
            Part(Capsule(top, (paw[0] - ux * 1.5, paw[1] - uy * 1.5), 1.4), red, group, depth),
            Part(Capsule((basket[0] - px * 2.6, basket[1] - py * 2.6),
                         (basket[0] + px * 2.6, basket[1] + py * 2.6), 0.7), ink, group, depth)]


def _frame_parts(pose):
    hip = pose["hip"]
    lean = math.radians(pose["lean"])
    centre = (hip[0] + 6.5, hip[1] - 14)
    top = (centre[0] + math.sin(lean) * 20, centre[1] - math.cos(lean) * 20)
    shoulder = (top[0] - 2.5, top[1] + 9)
    head = (top[0] + 12, top[1] - 3)
    far_shoulder = (shoulder[0] + 3, shoulder[1] - 1)
    far = 0.72
    parts = []
    parts += _pole_parts(pose["far_paw"], pose["far_tip"], "far_pole", far)
    parts += _ski_parts(pose["far_foot"], 1.4, ski, "far_ski", 0.75)
    parts += _leg_parts((hip[0] + 3, hip[1] - 1), pose["far_foot"], "far_leg", far)
    parts += _arm_parts(far_shoulder, pose["far_paw"], "far_arm", far)
    # Body: rump, tail, torso, belly.
    parts.append(Part(Ellipse(hip[0] - 13.5, hip[1] - 5, 3.6, 3.4), fur, "tail"))
    parts.append(Part(Ellipse(hip[0] - 3, hip[1] - 3, 11.5, 10.5), fur, "body"))
    parts.append(Part(Ellipse(centre[0], centre[1], 15.5, 21.5, pose["lean"]), fur, "body"))
    parts.append(Part(Ellipse(centre[0] + 3, centre[1] + 7, 13, 12, 0, 0.1), fur, "body"))
    # Far ear, scarf band and tails, then the head.
    parts.append(Part(Ellipse(head[0] - 0.5, head[1] - 9.2, 3.0, 3.0), fur, "far_ear", 0.7))
    knot = (shoulder[0] + 1, shoulder[1] - 5)
    for k, (ex, ey) in enumerate(pose["tails"]):
        end = (knot[0] + ex, knot[1] + ey)
        mid = (knot[0] + ex * 0.5, knot[1] + ey * 0.5 - 2.0 + k)
        parts.append(Part(Capsule(knot, mid, 3.0 - k * 0.4, 2.5 - k * 0.4), red, "scarf_tail"))
        parts.append(Part(Capsule(mid, end, 2.5 - k * 0.4, 1.9 - k * 0.3), red, "scarf_tail"))
    parts.append(Part(Capsule((knot[0] - 1, knot[1] + 1), (head[0] - 1, head[1] + 10), 4.8, 4.6),
                      red, "scarf"))
    parts.append(Part(Ellipse(head[0], head[1], 11.2, 10.0), fur, "head"))
    parts.append(Part(Ellipse(head[0] + 11, head[1] + 3.5, 8.6, 5.8, 14, 0.15), fur, "head"))
    parts.append(Part(Ellipse(head[0] - 5.5, head[1] - 7.6, 3.4, 3.3), fur, "ear"))
    parts.append(Part(Ellipse(head[0] + 18.6, head[1] + 4.2, 2.7, 2.3), ink, "nose"))
    parts.append(Part(Ellipse(head[0] + 6.2, head[1] - 1.6, 1.35, 1.5), ink, "eye"))
    # Near side: ski, leg, pole, arm.
    parts += _ski_parts(pose["near_foot"], 0.0, ski, "near_ski", 1.0)
    parts += _leg_parts(hip, pose["near_foot"], "near_leg", 1.0)
    parts += _pole_parts(pose["near_paw"], pose["near_tip"], "near_pole", 1.0)
    parts += _arm_parts(shoulder, pose["near_paw"], "near_arm", 1.0)
    return parts


def _finish(colours, groups):
    """Contour lines between overlapping parts and a dark outline around
    the whole figure, so it reads against snow as well as against black."""
    h, w = len(colours), len(colours[0])
    out = [row[:] for row in colours]
    quiet = {"eye", "nose", "ear_inner"}
    for y in range(h):
        for x in range(w):
            g = groups[y][x]
            if g is None:
                continue
            for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if 0 <= nx < w and 0 <= ny < h:
                    o = groups[ny][nx]
                    if (o is not None and o[1] != g[1] and o[0] < g[0]
                            and g[1] not in quiet and o[1] not in quiet):
                        out[y][x] = raster.mix(colours[y][x], CONTOUR, 0.55)
                        break
    final = [row[:] for row in out]
    for y in range(h):
        for x in range(w):
            if out[y][x] is not None:
                continue
            for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if 0 <= nx < w and 0 <= ny < h and out[ny][nx] is not None:
                    final[y][x] = OUTLINE
                    break
    return final


def make(table):
    candidates = palette.group_indices("fur", "cream", "ink", "pink", "ski", "steel", "red")
    strip = imaging.Indexed(2 * FRAME_W, 3 * FRAME_H, 0)
    cache = {}
    for f, pose in enumerate(POSES):
        colours, groups = raster.render(_frame_parts(pose), FRAME_W, FRAME_H)
        colours = _finish(colours, groups)
        for y in range(FRAME_H):
            for x in range(FRAME_W):
                c = colours[y][x]
                if c is None:
                    strip.rows[f * FRAME_H + y][x] = 0
                    strip.rows[f * FRAME_H + y][FRAME_W + x] = 255
                    continue
                key = tuple(int(round(v)) for v in c)
                if key not in cache:
                    cache[key] = palette.nearest(key, table, candidates)
                v = cache[key]
                strip.rows[f * FRAME_H + y][x] = v
                strip.rows[f * FRAME_H + y][FRAME_W + x] = v
    return strip
