"""Placeholder icon."""
import imaging

def make():
    img = imaging.Indexed(32, 32, 0)
    mask = imaging.Indexed(32, 32, 1)
    for y in range(32):
        for x in range(32):
            if ((x - 16) / 12) ** 2 + ((y - 16) / 10) ** 2 <= 1:
                img.set(x, y, 15); mask.set(x, y, 0)
    return img, mask
