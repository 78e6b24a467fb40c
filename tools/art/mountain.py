"""Placeholder mountain tile."""
import imaging

def make(table):
    tile = imaging.Indexed(200, 122, 0)
    for x in range(200):
        top = 1 + min(abs(x - 50), abs(x - 150)) 
        for y in range(top, 107):
            tile.set(x, y, 140 if y < 60 else 160)
    tile.set(50, 0, 200); tile.set(150, 0, 200)
    return tile
