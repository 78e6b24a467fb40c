"""Placeholder logo."""
import imaging

def make():
    img = imaging.Indexed(440, 73, 0)
    for x in range(220, 440):
        for y in range(73):
            img.set(x, y, 15)
    for y in range(20, 53):
        for x in range(10, 210):
            if (x // 10) % 3 != 2:
                img.set(x, y, 15); img.set(220 + x, y, 15)
    return img
