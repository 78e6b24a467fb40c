"""Image containers and the file writers the artwork needs: Windows BMP
(1, 4 and 8 bits per pixel, uncompressed, bottom-up), Windows ICO (one
4-bit image with its AND mask) and PNG (8-bit RGB, for previews only).

Everything is written byte for byte from these routines, so the same
pixels always give the same files."""

import struct
import zlib


class Indexed:
    """A paletted image: rows of colour-table indices, row 0 at the top."""

    def __init__(self, width, height, fill=0):
        self.width = width
        self.height = height
        self.rows = [[fill] * width for _ in range(height)]

    def get(self, x, y):
        return self.rows[y][x]

    def set(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = value

    def blit(self, src, dx, dy):
        for y in range(src.height):
            for x in range(src.width):
                self.set(dx + x, dy + y, src.rows[y][x])


def _pack_row(row, bits):
    """Packs one row of indices, most significant bits first, padded to 4 bytes."""
    out = bytearray()
    if bits == 8:
        out.extend(row)
    else:
        per_byte = 8 // bits
        for i in range(0, len(row), per_byte):
            byte = 0
            for j in range(per_byte):
                value = row[i + j] if i + j < len(row) else 0
                assert 0 <= value < (1 << bits), "index does not fit the depth"
                byte |= value << (8 - bits * (j + 1))
            out.append(byte)
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def _colour_table(table):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in table)


def _info_header(width, height, bits, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0,
                       image_size, 0, 0, 0, 0)


def bmp_bytes(image, bits, table):
    """A complete .bmp file: file header, 40-byte info header, the full
    colour table for the depth (biClrUsed 0) and the bottom-up rows."""
    assert len(table) == 1 << bits, "the colour table must be full"
    pixels = b"".join(_pack_row(image.rows[y], bits)
                      for y in range(image.height - 1, -1, -1))
    header = _info_header(image.width, image.height, bits, len(pixels))
    colours = _colour_table(table)
    offset = 14 + len(header) + len(colours)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + header + colours + pixels


def ico_bytes(image, mask, table):
    """A .ico file with one 4-bit image: the XOR bitmap and the 1-bit AND
    mask (1 where the background shows through), biHeight doubled."""
    assert len(table) == 16
    xor_bits = b"".join(_pack_row(image.rows[y], 4)
                        for y in range(image.height - 1, -1, -1))
    and_bits = b"".join(_pack_row(mask.rows[y], 1)
                        for y in range(mask.height - 1, -1, -1))
    header = _info_header(image.width, image.height * 2, 4,
                          len(xor_bits) + len(and_bits))
    body = header + _colour_table(table) + xor_bits + and_bits
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", image.width, image.height, 16, 0, 1, 4,
                        len(body), 6 + 16)
    return directory + entry + body


def png_bytes(width, height, rgb_rows):
    """An 8-bit RGB PNG; rgb_rows is a list of rows of (r, g, b)."""
    raw = bytearray()
    for row in rgb_rows:
        raw.append(0)
        for (r, g, b) in row:
            raw.extend((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def read_bmp(data):
    """Parses a .bmp file written by bmp_bytes (or any uncompressed
    bottom-up 1/4/8-bit BMP) into (header fields, table, Indexed)."""
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (bi_size, width, height, planes, bits, compression, image_size,
     _, _, clr_used, clr_important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    fields = dict(magic=magic, file_size=size, offset=offset, bi_size=bi_size,
                  width=width, height=height, planes=planes, bits=bits,
                  compression=compression, image_size=image_size,
                  clr_used=clr_used, clr_important=clr_important,
                  length=len(data))
    count = clr_used or (1 << bits if bits <= 8 else 0)
    table = []
    for i in range(count):
        b, g, r, _ = struct.unpack_from("<BBBB", data, 14 + bi_size + 4 * i)
        table.append((r, g, b))
    image = Indexed(width, abs(height))
    stride = ((width * bits + 31) // 32) * 4
    for row in range(abs(height)):
        y = abs(height) - 1 - row if height > 0 else row
        base = offset + row * stride
        for x in range(width):
            bit = x * bits
            byte = data[base + bit // 8]
            shift = 8 - bits - (bit % 8)
            image.rows[y][x] = (byte >> shift) & ((1 << bits) - 1)
    return fields, table, image
