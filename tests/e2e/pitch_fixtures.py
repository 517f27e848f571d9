#!/usr/bin/python3
"""Whole-pitch bitmaps for the import cases, and checks of the pitch files
the editor saves, read here independently of the editor's code.

    pitch_fixtures.py make KIND OUT EXPORT
        write a 672 x 848 8-bit bitmap with the colour table of EXPORT (an
        editor's export, whose pitch palette the importer expects)
        KIND: zero         every pixel 0
              different    every 16 x 16 tile different, none all zero
              two-tiles    tiles A and B alternating, A at the top left
    pitch_fixtures.py saved N COUNT [BMP]
        pitchN.blk holds COUNT patterns (any number for -), and (with BMP)
        layout rows 1 to 53 of pitchN.dat show exactly that bitmap's image
    pitch_fixtures.py view SHOT BMP X Y FROM_ROW
        rows FROM_ROW to 199 of the 320 x 200 SHOT are the part of the
        pitch bitmap BMP whose top-left corner is (X, Y)
    pitch_fixtures.py two-tiles N
        the layout of pitchN.dat names pattern 1 for every A tile and 3 for
        every B tile
"""
import struct
import sys

W, H, T = 672, 848, 16
COLUMNS, ROWS = W // T, H // T


def tile_bytes(kind, k, c):
    if kind == "zero":
        return bytes(256)
    if kind == "different":
        n = k * COLUMNS + c
        return bytes([n & 0xFF, n >> 8]) + bytes([1]) * 254
    if kind == "two-tiles":
        # A: a diagonal in colour 78 on 79; B: 80 with a 107 border.
        if (k + c) % 2 == 0:
            return bytes(78 if x == y else 79 for y in range(T) for x in range(T))
        return bytes(107 if x in (0, 15) or y in (0, 15) else 80
                     for y in range(T) for x in range(T))
    raise SystemExit("unknown kind " + kind)


def image_of(kind):
    img = bytearray(W * H)
    for k in range(ROWS):
        for c in range(COLUMNS):
            t = tile_bytes(kind, k, c)
            for row in range(T):
                at = (k * T + row) * W + c * T
                img[at:at + T] = t[row * T:row * T + T]
    return img


def write_bmp(path, img, export):
    d = open(export, "rb").read()
    table = 14 + struct.unpack_from("<I", d, 14)[0]
    colours = d[table:table + 1024]
    rows = b"".join(bytes(img[y * W:(y + 1) * W]) for y in range(H - 1, -1, -1))
    off = 54 + len(colours)
    head = struct.pack("<HIHHI", 0x4D42, off + len(rows), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(rows), 0, 0,
                       256, 256)
    open(path, "wb").write(head + info + colours + rows)


def read_bmp(path, size=(W, H)):
    d = open(path, "rb").read()
    off = struct.unpack_from("<I", d, 10)[0]
    width, height = struct.unpack_from("<ii", d, 18)
    assert (width, height) == size, (path, width, height)
    assert struct.unpack_from("<H", d, 28)[0] == 8
    stride = (width + 3) & ~3
    img = bytearray(width * height)
    for i in range(height):
        y = height - 1 - i
        img[y * width:(y + 1) * width] = d[off + i * stride:off + i * stride + width]
    return img


def layout(n):
    d = open("pitch%d.dat" % n, "rb").read()
    return list(struct.unpack("<%dI" % (len(d) // 4), d[:len(d) // 4 * 4]))


def saved_image(n):
    entries = layout(n)
    block = open("pitch%d.blk" % n, "rb").read()
    img = bytearray(W * H)
    for k in range(ROWS):
        for c in range(COLUMNS):
            e = entries[COLUMNS * (k + 1) + c]
            t = block[e:e + 256]
            assert len(t) == 256, "entry %d names bytes past the block" % e
            for row in range(T):
                at = (k * T + row) * W + c * T
                img[at:at + T] = t[row * T:row * T + T]
    return img


def main(argv):
    if argv[1] == "make":
        write_bmp(argv[3], image_of(argv[2]), argv[4])
    elif argv[1] == "saved":
        n = int(argv[2])
        size = len(open("pitch%d.blk" % n, "rb").read())
        if argv[3] != "-" and size != int(argv[3]) * 256:
            raise SystemExit("pitch%d.blk holds %d bytes, expected %d patterns"
                             % (n, size, int(argv[3])))
        if len(argv) > 4 and saved_image(n) != read_bmp(argv[4]):
            raise SystemExit("pitch%d does not show %s" % (n, argv[4]))
    elif argv[1] == "view":
        shot = read_bmp(argv[2], (320, 200))
        pitch = read_bmp(argv[3])
        x, y, first = int(argv[4]), int(argv[5]), int(argv[6])
        for row in range(first, 200):
            want = pitch[(y + row) * W + x:(y + row) * W + x + 320]
            if shot[row * 320:(row + 1) * 320] != want:
                raise SystemExit("%s row %d is not pitch row %d from x %d"
                                 % (argv[2], row, y + row, x))
    elif argv[1] == "two-tiles":
        entries = layout(int(argv[2]))
        for k in range(ROWS):
            for c in range(COLUMNS):
                want = 256 * (1 if (k + c) % 2 == 0 else 3)
                got = entries[COLUMNS * (k + 1) + c]
                if got != want:
                    raise SystemExit("tile %d,%d names %d, expected %d"
                                     % (k, c, got, want))
    else:
        raise SystemExit(__doc__)


main(sys.argv)
