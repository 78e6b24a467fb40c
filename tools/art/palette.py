"""The scene palette (the colour table of the bear strip and the mountain
tile) and the standard 16-colour table of the logo and the icon.

Entries 0-9 and 246-255 are the display's twenty static colours in their
usual places. Entries 10-245 are ramps of the artwork's own colours, laid
out by group so that each picture is matched only against the colours
meant for it; entry 97 is the dull red the twinkling star also uses."""

STATIC_LOW = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128),
              (128, 0, 128), (0, 128, 128), (192, 192, 192), (192, 220, 192),
              (166, 202, 240)]
STATIC_HIGH = [(255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0),
               (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
               (0, 255, 255), (255, 255, 255)]

STANDARD16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128),
              (128, 0, 128), (0, 128, 128), (192, 192, 192), (128, 128, 128),
              (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
              (255, 0, 255), (0, 255, 255), (255, 255, 255)]

STAR_RED = (165, 33, 33)
STAR_RED_INDEX = 97


def _ramp(keys, count):
    """count colours spread evenly along a polyline of key colours."""
    out = []
    for i in range(count):
        t = i / (count - 1) * (len(keys) - 1)
        k = min(int(t), len(keys) - 2)
        f = t - k
        a, b = keys[k], keys[k + 1]
        out.append(tuple(int(round(a[c] + (b[c] - a[c]) * f)) for c in range(3)))
    return out


# Each group: (name, first index, colours). Groups fill 10-245 exactly.
def _groups():
    groups = []

    def add(name, first, colours):
        groups.append((name, first, colours))

    # Fur: from deep blue-grey shadow through cool grey to warm cream.
    add("fur", 10, _ramp([(58, 66, 98), (96, 108, 142), (142, 154, 184),
                          (188, 198, 220), (224, 230, 242), (246, 244, 236),
                          (252, 248, 226)], 34))
    # A second, warmer fur ramp for lit creamy tones.
    add("cream", 44, _ramp([(150, 146, 150), (198, 192, 186), (230, 222, 204),
                            (246, 236, 212)], 10))
    # Ink: outlines, nose, eye; very dark but never pure black.
    add("ink", 54, _ramp([(14, 16, 30), (28, 32, 52), (46, 52, 80), (70, 78, 110)], 12))
    # Muzzle and inner ear: greyish pinks.
    add("pink", 66, _ramp([(96, 70, 86), (160, 120, 130), (214, 172, 172)], 6))
    # Skis: a clear blue with a light edge.
    add("ski", 72, _ramp([(18, 32, 92), (34, 70, 170), (70, 130, 230), (150, 196, 255)], 14))
    # Poles: steel greys with a cool cast.
    add("steel", 86, _ramp([(60, 66, 80), (120, 130, 148), (206, 214, 228)], 7))
    # Reds for the scarf and cap; entry 97 is (165, 33, 33).
    reds = (_ramp([(60, 8, 14), (130, 22, 26)], 4) + [STAR_RED]
            + _ramp([(190, 38, 36), (222, 54, 44), (250, 132, 110)], 10))
    add("red", 93, reds)
    # Mountain snow: blue-grey shadows up to moonlit blue-white.
    add("snow", 108, _ramp([(34, 44, 78), (58, 72, 112), (88, 104, 148),
                            (126, 142, 184), (168, 184, 218), (206, 218, 240),
                            (236, 242, 252)], 44))
    # Rock: cold, dark blue-greys and slate.
    add("rock", 152, _ramp([(10, 12, 22), (24, 28, 42), (42, 46, 64), (64, 68, 88),
                            (92, 96, 116)], 30))
    # Pines: dark blue-greens.
    add("pine", 182, _ramp([(6, 18, 20), (12, 34, 36), (22, 54, 56), (40, 78, 80)], 16))
    # Neutral dark greys: the two peak-tip pixels and fine detail.
    add("grey", 198, _ramp([(22, 22, 26), (52, 52, 58), (86, 86, 92)], 12))
    # Moon and warm highlights (spare ramp).
    add("moon", 210, _ramp([(120, 110, 80), (200, 190, 150), (250, 244, 210)], 12))
    # Night blues: the sky glow just above the ridges and deep distance.
    add("night", 222, _ramp([(8, 10, 30), (20, 26, 60), (40, 52, 100), (70, 90, 150)], 24))
    return groups


def scene_table():
    table = [None] * 256
    table[0:10] = STATIC_LOW
    table[246:256] = STATIC_HIGH
    for name, first, colours in _groups():
        for i, c in enumerate(colours):
            assert table[first + i] is None, "palette groups overlap at %d" % (first + i)
            table[first + i] = c
    assert all(c is not None for c in table), "palette has a hole"
    assert table[STAR_RED_INDEX] == STAR_RED
    return table


def group_indices(*names):
    out = []
    for name, first, colours in _groups():
        if name in names:
            out.extend(range(first, first + len(colours)))
    return out


def nearest(rgb, table, candidates):
    """Index among candidates closest to rgb, weighted roughly by how the
    eye sees differences."""
    r, g, b = rgb
    best, best_d = candidates[0], None
    for i in candidates:
        cr, cg, cb = table[i]
        dr, dg, db = r - cr, g - cg, b - cb
        rm = (r + cr) / 2
        d = (2 + rm / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rm) / 256) * db * db
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best
