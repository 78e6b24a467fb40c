"""The snowflake strip: five six-armed flakes of 18 x 18 (a dendrite, a
plate, a star, a fern and a small sparkly one), drawn pixel by pixel
around the centre of pixel (8, 8) and mirror-symmetric both ways.
Picture half: white flake on black; mask half: black flake on white."""

import imaging

SIZE = 18


# Each flake is drawn as its upper-right quadrant: nine rows from the top
# down to the centre row, nine columns from the centre column to the right
# edge. The other three quadrants are its mirror images, so every flake is
# symmetric about both axes by construction. Arms run left and right and at
# 60 degrees (a step of one column every two rows approximates the slope).
QUADRANTS = {
    "dendrite": [
        "....#....",
        "..#.#....",
        "..##.....",
        "...###...",
        "..#......",
        "..#......",
        ".#....#..",
        ".#...#...",
        "#########",
    ],
    "plate": [
        "...#.#...",
        "....#....",
        "...#.....",
        "...#.....",
        "###......",
        "..#......",
        "...#.....",
        "...#....#",
        "#...#####",
    ],
    "star": [
        "....#....",
        "....#....",
        "...##....",
        "...##....",
        "..###....",
        ".###.....",
        "####.....",
        "######...",
        "#########",
    ],
    "fern": [
        "....#....",
        "..#.#....",
        "...#.#...",
        ".#.#.....",
        "..#......",
        "..##.....",
        ".#.......",
        ".#.#.#.#.",
        "#########",
    ],
    "sparkly": [
        ".........",
        ".........",
        "...#.....",
        ".........",
        "..#......",
        "..#......",
        ".#.#.....",
        ".#.......",
        "#.###.#..",
    ],
}


def flake(name):
    quad = QUADRANTS[name]
    assert len(quad) == 9 and all(len(r) == 9 for r in quad), name
    out = [[0] * SIZE for _ in range(SIZE)]
    for i, row in enumerate(quad):
        for j, ch in enumerate(row):
            if ch == "#":
                for y in (i, 16 - i):
                    for x in (8 + j, 8 - j):
                        out[y][x] = 1
    return out


def make():
    strip = imaging.Indexed(2 * SIZE, 5 * SIZE, 0)
    for f, shape in enumerate(flake(n) for n in ("dendrite", "plate", "star", "fern", "sparkly")):
        for y in range(SIZE):
            for x in range(SIZE):
                strip.rows[f * SIZE + y][x] = shape[y][x]
                strip.rows[f * SIZE + y][SIZE + x] = 1 - shape[y][x]
    return strip
