#!/usr/bin/python3
"""An independent reading of the sprite files, to check what the editor
saved: every byte of the rebuilt data file and of the index is computed
here from the files as they were, the bitmaps that replaced sprites, and
the rules of the format (24-byte headers, planar pixels, the index runs).

usage: check_sprite_save.py BEFORE_DIR AFTER_DIR SPRITE_NUMBER BITMAP
                            [SPRITE_NUMBER BITMAP ...]
"""
import struct
import sys

FILES = [("CHARSET.DAT", 227, 0), ("SCORE.DAT", 114, 227),
         ("TEAM1.DAT", 303, 341), ("TEAM3.DAT", 303, 644),
         ("GOAL1.DAT", 116, 947), ("GOAL1.DAT", 116, 1063),
         ("BENCH.DAT", 155, 1179)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def parse(data, count):
    sprites, at = [], 0
    for _ in range(count):
        header = data[at:at + 24]
        height, units = struct.unpack_from("<hh", header, 12)
        size = height * units * 8
        sprites.append([bytearray(header), data[at + 24:at + 24 + size]])
        at += 24 + size
    return sprites


def planar(width, height, rows):
    """Planar pixel data for top-down rows of 4-bit values."""
    units = (width + 15) // 16
    out = bytearray()
    for row in rows:
        line = bytearray(units * 8)
        for x, v in enumerate(row):
            for plane in range(4):
                if v >> plane & 1:
                    line[plane * units * 2 + x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def bitmap_values(path):
    data = read(path)
    off, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width + 3) & ~3
    rows = []
    for y in range(height):  # file row 0 is the bottom line
        row = data[off + (height - 1 - y) * stride:][:width]
        rows.append([0 if b == 16 else b & 15 for b in row])
    return width, height, rows


def build(sprites, base):
    out, at = bytearray(), 0
    for header, pixels in sprites:
        h = bytearray(header)
        struct.pack_into("<I", h, 0, base + at + 24)
        h[4:9] = b"\0" * 5
        out += h + pixels
        at += 24 + len(pixels)
    return bytes(out)


def main():
    before, after = sys.argv[1], sys.argv[2]
    pairs = sys.argv[3:]
    entries = [parse(read(f"{before}/{name}"), count) for name, count, _ in FILES]
    touched = set()
    for number, bmp in zip(pairs[0::2], pairs[1::2]):
        number = int(number)
        entry = next(i for i, (_, count, first) in enumerate(FILES)
                     if first <= number < first + count)
        touched.add(entry)
        width, height, rows = bitmap_values(bmp)
        header, _ = entries[entry][number - FILES[entry][2]]
        struct.pack_into("<hhh", header, 10, width, height, (width + 15) // 16)
        header[21] = height // 4
        entries[entry][number - FILES[entry][2]][1] = planar(width, height, rows)

    sizes = [sum(24 + len(p) for _, p in e) for e in entries]
    failures = []
    for i, (name, _, _) in enumerate(FILES):
        if i == 5 and 5 not in touched:
            continue
        if i == 4 and 5 in touched:
            continue
        base = sum(sizes[1:6]) if i == 6 else 0
        want = build(entries[i], base) if i in touched else read(f"{before}/{name}")
        if read(f"{after}/{name}") != want:
            failures.append(f"{name} differs from the expected bytes")
    index, p = bytearray(), 0
    for n in range(1334):
        if n == 227:
            p = 0
        index += struct.pack("<I", p)
        e = next(i for i, (_, c, f) in enumerate(FILES) if f <= n < f + c)
        p += 24 + len(entries[e][n - FILES[e][2]][1])
    index += struct.pack("<I", 0)
    if read(f"{after}/SPRITE.DAT") != bytes(index):
        failures.append("SPRITE.DAT differs from the expected index")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


main()
