#!/usr/bin/env python3
"""Draws the saver's artwork and writes it into resources/:

  bear.bmp      three frames of a skiing polar bear, picture and mask halves
  snow.bmp      five snowflakes, picture and mask halves, monochrome
  mountain.bmp  one seamless tile of moonlit mountains
  logo.bmp      the wordmark, picture and mask halves
  vantrel.ico   the program's icon
  preview/*.png enlarged views and a composed scene, for review only

Usage: make_art.py [--check]   (--check verifies the files already there)

The program uses nothing but the Python standard library and no random
state of its own beyond fixed-seed generators, so running it again gives
byte-identical files. It verifies what it wrote and exits 1 on any
violated layout rule."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bear  # noqa: E402
import icon  # noqa: E402
import imaging  # noqa: E402
import logo  # noqa: E402
import mountain  # noqa: E402
import palette  # noqa: E402
import preview  # noqa: E402
import snow  # noqa: E402
import verify  # noqa: E402

RESOURCES = os.path.normpath(os.path.join(HERE, "..", "..", "resources"))


def build():
    table = palette.scene_table()
    strip = bear.make(table)
    flakes = snow.make()
    tile = mountain.make(table)
    mark = logo.make()
    ico_image, ico_mask = icon.make()
    files = {
        "bear.bmp": imaging.bmp_bytes(strip, 8, table),
        "snow.bmp": imaging.bmp_bytes(flakes, 1, [(0, 0, 0), (255, 255, 255)]),
        "mountain.bmp": imaging.bmp_bytes(tile, 8, table),
        "logo.bmp": imaging.bmp_bytes(mark, 4, palette.STANDARD16),
        "vantrel.ico": imaging.ico_bytes(ico_image, ico_mask, palette.STANDARD16),
    }
    previews = preview.make_all(table, strip, flakes, tile, mark, ico_image, ico_mask)
    return files, previews


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def check_files():
    def read(name):
        with open(os.path.join(RESOURCES, name), "rb") as f:
            return f.read()
    result = verify.run(read)
    for failure in result.failures:
        print("FAIL:", failure)
    print("%d checks passed, %d failed" % (result.passed, len(result.failures)))
    return not result.failures


def main(argv):
    if "--check" not in argv:
        files, previews = build()
        for name, data in files.items():
            write(os.path.join(RESOURCES, name), data)
        for name, data in previews.items():
            write(os.path.join(RESOURCES, "preview", name), data)
    return 0 if check_files() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
