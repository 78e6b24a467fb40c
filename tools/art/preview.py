"""Enlarged previews of every resource and a composed scene, for review.
The scene is composed the way the saver composes it on a palette display:
in palette indices, sprites blitted as (d AND mask) OR picture."""

import imaging
import palette


def _to_rgb(img, table):
    return [[table[v] for v in row] for row in img.rows]


def _enlarge(rgb, k):
    out = []
    for row in rgb:
        big = []
        for c in row:
            big.extend([c] * k)
        out.extend([big] * k)
    return out


def _png(rgb, k=1):
    rows = _enlarge(rgb, k) if k > 1 else rgb
    return imaging.png_bytes(len(rows[0]), len(rows), rows)


def _masked_blit(dst, strip, cx, cy, frame_top, x0, y0):
    for y in range(cy):
        for x in range(cx):
            dx, dy = x0 + x, y0 + y
            if 0 <= dx < dst.width and 0 <= dy < dst.height:
                p = strip.rows[frame_top + y][x]
                q = strip.rows[frame_top + y][cx + x]
                dst.rows[dy][dx] = (dst.rows[dy][dx] & q) | p


def _standard_to_scene(v):
    """Where a 16-colour index lands in the scene palette on a palette display."""
    rgb = palette.STANDARD16[v]
    table = palette.scene_table()
    return table.index(rgb) if rgb in table else palette.nearest(rgb, table, list(range(256)))


def _mono_to_scene(strip):
    out = imaging.Indexed(strip.width, strip.height)
    for y in range(strip.height):
        out.rows[y] = [255 if v else 0 for v in strip.rows[y]]
    return out


def scene(table, strip, flakes, tile, mark):
    back = imaging.Indexed(640, 480, 0)
    top = 240
    for x0 in range(-37, 640, tile.width):
        back.blit(tile, x0, top)
    # A few twinkling dots in the sky, in the star's colours.
    for i, (x, y) in enumerate([(40, 30), (130, 80), (222, 15), (300, 120), (410, 60),
                                (505, 140), (590, 40), (350, 200), (80, 180), (470, 10)]):
        back.set(x, y, [255, 7, 248, 97, 4][i % 5])
    # The logo below the band at the right: mask AND, then picture OR.
    logo16 = imaging.Indexed(mark.width, mark.height)
    lookup = [_standard_to_scene(v) for v in range(16)]
    for y in range(mark.height):
        logo16.rows[y] = [lookup[v] for v in mark.rows[y]]
    _masked_blit(back, logo16, mark.width // 2, mark.height, 0, 640 - 220 - 12, top + 122 + 3)
    _masked_blit(back, strip, 120, 100, 0, 60, 330)
    _masked_blit(back, strip, 120, 100, 200, 300, 215)
    snow_strip = _mono_to_scene(flakes)
    for i, (x, y) in enumerate([(30, 60), (200, 150), (360, 40), (520, 300), (600, 220),
                                (150, 420), (440, 390), (260, 270), (90, 250), (560, 110)]):
        _masked_blit(back, snow_strip, 18, 18, (i % 5) * 18, x, y)
    return back


def bear_cycle(table, strip, tile):
    """The frames in playing order 0, 1, 2, 1 over a piece of the range."""
    back = imaging.Indexed(4 * 120, 130, 0)
    for i, f in enumerate([0, 1, 2, 1]):
        piece = imaging.Indexed(120, 130, 0)
        for y in range(122):
            for x in range(120):
                piece.rows[y][x] = tile.rows[y][(x + 40 * i) % tile.width]
        _masked_blit(piece, strip, 120, 100, f * 100, 0, 28)
        back.blit(piece, 120 * i, 0)
    return back


def make_all(table, strip, flakes, tile, mark, ico_image, ico_mask):
    previews = {}
    previews["bear_4x.png"] = _png(_to_rgb(strip, table), 4)
    previews["bear_cycle_3x.png"] = _png(_to_rgb(bear_cycle(table, strip, tile), table), 3)
    mono = [(0, 0, 0), (255, 255, 255)]
    previews["snow_8x.png"] = _png(_to_rgb(flakes, mono), 8)
    row = imaging.Indexed(5 * 22, 22, 0)
    for f in range(5):
        for y in range(18):
            for x in range(18):
                row.rows[2 + y][22 * f + 2 + x] = 1 + flakes.rows[18 * f + y][x]
    grey = [(60, 70, 100), (0, 0, 0), (255, 255, 255)]
    previews["snow_row_10x.png"] = _png(_to_rgb(row, grey), 10)
    twice = imaging.Indexed(tile.width * 2, tile.height)
    twice.blit(tile, 0, 0)
    twice.blit(tile, tile.width, 0)
    previews["mountain_x2_4x.png"] = _png(_to_rgb(twice, table), 4)
    previews["logo_3x.png"] = _png(_to_rgb(mark, palette.STANDARD16), 3)
    icon_rgb = []
    for y in range(32):
        row = []
        for x in range(32):
            if ico_mask.rows[y][x]:
                row.append((70, 110, 160) if (x // 4 + y // 4) % 2 else (90, 130, 180))
            else:
                row.append(palette.STANDARD16[ico_image.rows[y][x]])
        icon_rgb.append(row)
    previews["icon_8x.png"] = _png(icon_rgb, 8)
    previews["icon_1x.png"] = _png(icon_rgb, 1)
    s = scene(table, strip, flakes, tile, mark)
    previews["scene_1x.png"] = _png(_to_rgb(s, table), 1)
    previews["scene_2x.png"] = _png(_to_rgb(s, table), 2)
    return previews
