#!/usr/bin/python3
"""Turns an 8-bit BMP written by the editor into the variants that paint
programs (or damaged disks) produce, so the importers can be tried on them.

    bmp_fixtures.py VARIANT IN OUT [ARGS...]

Variants:
    v4 | v5              info header of 108 / 124 bytes, pixels and palette kept
    rle8                 run-length encoded rows (biCompression 1)
    4bit                 4 bits per pixel, 16 colours (index & 15)
    24bit                3 bytes per pixel, no colour table
    top-down             negative height, rows stored top row first
    clr-used-16          8 bits per pixel but a 16-entry table (index & 15)
    clr-used-0           biClrUsed 0 (the whole table of the bit depth)
    resize WxH [FILL]    canvas of WxH, the image at its top left, the rest FILL
    zero-width           biWidth 0, everything else as it was
    truncate N           the first N bytes (N < 0: all but the last -N)
    pillow-edit INDEX X,Y [X,Y ...]
                         Pillow opens it as a palette image, sets those pixels
                         (top-down coordinates) to INDEX and saves it as BMP
    pillow-colour INDEX R,G,B
                         Pillow opens it as a palette image, sets that colour
                         table entry and saves it as BMP
"""
import struct
import sys

# Fields after the 40-byte core of the larger info headers.
LCS_SRGB = 0x73524742  # 'sRGB'
LCS_GM_IMAGES = 4


class Bitmap:
    def __init__(self, width, height, palette, rows):
        self.width = width
        self.height = height
        self.palette = palette  # list of (blue, green, red, reserved)
        self.rows = rows  # top-down, each exactly width bytes


def read_bitmap(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        sys.exit(f"{path}: not a BMP")
    (off_bits,) = struct.unpack_from("<I", data, 10)
    (bi_size, width, height, _planes, bits, compression, _size_image, _xppm,
     _yppm, clr_used, _clr_important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    if bits != 8 or compression != 0 or width <= 0 or height == 0:
        sys.exit(f"{path}: expected an uncompressed 8-bit BMP")
    count = clr_used or 256
    table = 14 + bi_size
    palette = [tuple(data[table + 4 * i: table + 4 * i + 4]) for i in range(count)]
    stride = (width + 3) & ~3
    file_rows = [data[off_bits + r * stride: off_bits + r * stride + width]
                 for r in range(abs(height))]
    rows = file_rows if height < 0 else file_rows[::-1]
    return Bitmap(width, abs(height), palette, rows)


def info_header(header_size, width, height, bits, compression, size_image,
                colours):
    core = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits,
                       compression, size_image, 0, 0, colours, colours)
    if header_size == 40:
        return core
    # Colour masks (unused for palette images), colour space, end points
    # and gammas, as a V4 header carries them.
    extra = struct.pack("<IIII", 0, 0, 0, 0) + struct.pack("<I", LCS_SRGB)
    extra += bytes(36 + 12)
    if header_size == 124:
        extra += struct.pack("<IIII", LCS_GM_IMAGES, 0, 0, 0)
    assert len(core + extra) == header_size
    return core + extra


def pack_rows(rows, bits, palette):
    """File-order pixel data for uncompressed rows (rows given top-down)."""
    out = bytearray()
    for row in rows:
        if bits == 8:
            line = bytes(row)
        elif bits == 4:
            nibbles = [v & 15 for v in row] + [0]
            line = bytes((nibbles[i] << 4) | nibbles[i + 1]
                         for i in range(0, len(row), 2))
        elif bits == 24:
            line = b"".join(bytes(palette[v][:3]) for v in row)
        line += bytes(-len(line) % 4)
        out += line
    return out


def rle8_rows(rows):
    """Run-length coded rows (rows given top-down), as RLE8 writers store
    them: count/value pairs, an end-of-line after each row, end-of-bitmap."""
    out = bytearray()
    file_rows = rows[::-1]
    for r, row in enumerate(file_rows):
        i = 0
        while i < len(row):
            n = 1
            while i + n < len(row) and n < 255 and row[i + n] == row[i]:
                n += 1
            out += bytes((n, row[i]))
            i += n
        out += b"\x00\x01" if r == len(file_rows) - 1 else b"\x00\x00"
    return out


def write_bitmap(bmp, header_size=40, bits=8, compression=0, top_down=False,
                 table_size=None, rows=None):
    rows = bmp.rows if rows is None else rows
    if bits == 24:
        colours = []
    else:
        count = table_size or len(bmp.palette)
        colours = (bmp.palette + [(0, 0, 0, 0)] * count)[:count]
    if compression == 1:
        pixels = rle8_rows(rows)
    else:
        pixels = pack_rows(rows if top_down else rows[::-1], bits, bmp.palette)
    table = b"".join(bytes(c) for c in colours)
    off_bits = 14 + header_size + len(table)
    height = -len(rows) if top_down else len(rows)
    width = len(rows[0]) if rows else bmp.width
    info = info_header(header_size, width, height, bits, compression,
                       len(pixels), len(colours))
    file_header = struct.pack("<2sIHHI", b"BM", off_bits + len(pixels), 0, 0,
                              off_bits)
    return file_header + info + table + pixels


def resized_rows(bmp, width, height, fill):
    rows = []
    for y in range(height):
        row = bytearray([fill]) * width
        if y < bmp.height:
            part = bmp.rows[y][:width]
            row[:len(part)] = part
        rows.append(bytes(row))
    return rows


def pillow_edit(src, dst, index, points):
    from PIL import Image

    im = Image.open(src)
    if im.mode != "P":
        sys.exit(f"{src}: Pillow reads it as mode {im.mode}, not P")
    for x, y in points:
        im.putpixel((x, y), index)
    im.save(dst, format="BMP")


def pillow_colour(src, dst, index, rgb):
    from PIL import Image

    im = Image.open(src)
    if im.mode != "P":
        sys.exit(f"{src}: Pillow reads it as mode {im.mode}, not P")
    palette = im.getpalette()
    palette[3 * index:3 * index + 3] = rgb
    im.putpalette(palette)
    im.save(dst, format="BMP")


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    variant, src, dst, args = argv[1], argv[2], argv[3], argv[4:]
    if variant == "pillow-edit":
        points = [tuple(int(v) for v in p.split(",")) for p in args[1:]]
        pillow_edit(src, dst, int(args[0]), points)
        return
    if variant == "pillow-colour":
        rgb = [int(v) for v in args[1].split(",")]
        pillow_colour(src, dst, int(args[0]), rgb)
        return
    if variant == "truncate":
        data = open(src, "rb").read()
        n = int(args[0])
        open(dst, "wb").write(data[:n] if n >= 0 else data[:len(data) + n])
        return
    bmp = read_bitmap(src)
    if variant == "v4":
        out = write_bitmap(bmp, header_size=108)
    elif variant == "v5":
        out = write_bitmap(bmp, header_size=124)
    elif variant == "rle8":
        out = write_bitmap(bmp, compression=1)
    elif variant == "4bit":
        out = write_bitmap(bmp, bits=4, table_size=16)
    elif variant == "24bit":
        out = write_bitmap(bmp, bits=24)
    elif variant == "top-down":
        out = write_bitmap(bmp, top_down=True)
    elif variant == "clr-used-16":
        out = write_bitmap(bmp, table_size=16,
                           rows=[bytes(v & 15 for v in r) for r in bmp.rows])
    elif variant == "clr-used-0":
        if len(bmp.palette) != 256:
            sys.exit(f"{src}: clr-used-0 needs a 256-colour table")
        out = bytearray(write_bitmap(bmp))
        struct.pack_into("<II", out, 46, 0, 0)
    elif variant == "resize":
        width, height = (int(v) for v in args[0].lower().split("x"))
        fill = int(args[1]) if len(args) > 1 else 0
        out = write_bitmap(bmp, rows=resized_rows(bmp, width, height, fill))
    elif variant == "zero-width":
        out = bytearray(write_bitmap(bmp))
        struct.pack_into("<i", out, 18, 0)
    else:
        sys.exit(f"unknown variant {variant}\n{__doc__}")
    open(dst, "wb").write(out)


if __name__ == "__main__":
    main(sys.argv)
