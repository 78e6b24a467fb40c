"""Placeholder bear strip."""
import imaging

def make(table):
    strip = imaging.Indexed(240, 300, 0)
    for f in range(3):
        for y in range(30, 95):
            for x in range(10, 110):
                if ((x - 60) / 50) ** 2 + ((y - 62) / 32) ** 2 <= 1:
                    v = 40 if y < 90 else 78
                    strip.set(x, f * 100 + y, v)
        for y in range(0, 100):
            for x in range(120):
                v = strip.get(x, f * 100 + y)
                strip.set(120 + x, f * 100 + y, 255 if v == 0 else v)
        strip.set(20 + f * 5, f * 100 + 40, 97); strip.set(140 + f * 5, f * 100 + 40, 97)
    return strip
