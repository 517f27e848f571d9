#!/usr/bin/python3
"""Writes vokra.ico, the Windows programs' icon: the ball on the striped
pitch of vokra-editor.svg, in its colours, at 16, 24, 32, 48 and 64
pixels. Each size is drawn on its own pixel grid rather than scaled, so
that the small ones stay sharp, and stored as an uncompressed 32-bit
bitmap, which every Windows reads, so that the same script writes the same
bytes anywhere.

    /usr/bin/python3 packaging/windows/make_icon.py packaging/windows/vokra.ico
"""
import struct
import sys

from PIL import Image, ImageDraw

DARK = (0x1F, 0x6B, 0x2A, 255)
LIGHT = (0x2A, 0x8A, 0x38, 255)
WHITE = (0xF4, 0xF4, 0xF4, 255)
BLACK = (0x20, 0x20, 0x20, 255)
SIZES = (16, 24, 32, 48, 64)


def draw(size):
    """The design on the SVG's 16-unit grid, each unit size/16 pixels."""
    u = size / 16
    img = Image.new("RGBA", (size, size), DARK)
    d = ImageDraw.Draw(img)

    def box(x, y, w, h, colour):
        # Whole pixels only: each edge on the nearest pixel boundary.
        x0, y0 = round(x * u), round(y * u)
        x1, y1 = round((x + w) * u), round((y + h) * u)
        if x1 > x0 and y1 > y0:
            d.rectangle((x0, y0, x1 - 1, y1 - 1), fill=colour)

    for y in (2, 6, 10, 14):
        box(0, y, 16, 2, LIGHT)
    # The touch lines and the halfway line, half a unit wide but never
    # less than a pixel.
    line = max(1, round(0.5 * u))
    edge = round(u)
    d.rectangle((edge, edge, size - 1 - edge, size - 1 - edge), outline=WHITE,
                width=line)
    left = size // 2 - line // 2
    d.rectangle((left, edge, left + line - 1, size - 1 - edge), fill=WHITE)
    # The ball and its patches.
    box(6, 5, 4, 6, WHITE)
    box(5, 6, 6, 4, WHITE)
    box(7, 7, 2, 2, BLACK)
    for x, y in ((6, 5), (9, 10), (5, 9), (10, 6)):
        box(x, y, 1, 1, BLACK)
    # The rounded corners: fully transparent outside, nothing half.
    shape = Image.new("L", (size, size), 0)
    ImageDraw.Draw(shape).rounded_rectangle(
        (0, 0, size - 1, size - 1), radius=max(1, round(2 * u)), fill=255)
    img.putalpha(shape)
    return img


def bitmap(img):
    """An icon entry: the BITMAPINFOHEADER of twice the height, the pixels
    bottom up in BGRA, and the AND mask (1 where transparent)."""
    size = img.width
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0,
                         0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    row_bytes = (size + 31) // 32 * 4
    for y in reversed(range(size)):
        bits = bytearray(row_bytes)
        for x in range(size):
            r, g, b, a = img.getpixel((x, y))
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + mask


def main():
    entries = [bitmap(draw(s)) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for s, e in zip(SIZES, entries):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(e),
                           offset)
        offset += len(e)
    for e in entries:
        out += e
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
