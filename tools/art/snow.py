"""Placeholder flakes."""
import imaging

def make():
    strip = imaging.Indexed(36, 90, 0)
    for f in range(5):
        for i in range(17):
            for (x, y) in ((i, 8), (8, i), (i, i), (16 - i, i)):
                if abs(x - 8) + abs(y - 8) <= 4 + f:
                    strip.set(x, f * 18 + y, 1)
        for y in range(18):
            for x in range(18):
                strip.set(18 + x, f * 18 + y, 1 - strip.get(x, f * 18 + y))
    return strip
