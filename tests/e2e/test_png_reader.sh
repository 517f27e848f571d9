#!/usr/bin/env bash
# The PNG reader and writer with other programs' files and checks:
#  - files of every colour type and depth, interlaced or not, under every
#    row filter, with transparency, 16-bit ones exact and not, written here
#    in Python and by Pillow, decode to the colours Pillow and the samples
#    give; damaged ones are refused;
#  - an image of ours rewritten by ImageMagick, GraphicsMagick, optipng -o7
#    and pngquant decodes to the same colour at every pixel;
#  - pngcheck accepts every file EncodePng writes, and Pillow reads them as
#    the indices and colours they were written with.
# Only on POSIX systems: the tools are Linux programs.
set -euo pipefail
py=/usr/bin/python3
tool="$VOKRA_BUILD/vokra-png-tool"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours" "$work/made" "$work/tools"
"$tool" samples "$work/ours"
pngcheck -q "$work"/ours/*.png

for f in seven pitch clear; do
  /usr/bin/convert "$work/ours/$f.png" "$work/tools/$f-im.png"
  gm convert "$work/ours/$f.png" "$work/tools/$f-gm.png"
  optipng -quiet -o7 -out "$work/tools/$f-optipng.png" "$work/ours/$f.png"
  pngquant --force --speed 1 --output "$work/tools/$f-pngquant.png" 256 \
    "$work/ours/$f.png"
done

"$py" - "$work" "$tool" <<'PY'
import io
import struct
import subprocess
import sys
import zlib

from PIL import Image

work, tool = sys.argv[1:3]
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def dump(path):
    out = subprocess.run([tool, "dump", path], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    head = out[0].split(" ")
    if head[0] == "fault":
        return {"fault": head[1], "reason": " ".join(head[2:])}
    w, h = int(head[1]), int(head[2])
    rows = out[2:2 + h]
    pixels = []
    for row in rows:
        for x in range(w):
            p = row[8 * x:8 * x + 8]
            pixels.append((int(p[0:2], 16), int(p[2:4], 16), int(p[4:6], 16),
                           int(p[6:8], 16)))
    return {"size": (w, h), "kind": head[3], "pixels": pixels}


def same(got, want, what):
    """want: RGBA tuples; the colour of a clear pixel does not count."""
    if "fault" in got:
        return fail(f"{what}: refused: {got['fault']} {got['reason']}")
    if len(got["pixels"]) != len(want):
        return fail(f"{what}: {len(got['pixels'])} pixels, not {len(want)}")
    for i, (g, e) in enumerate(zip(got["pixels"], want)):
        if g[3] != e[3] or (e[3] and g[:3] != e[:3]):
            return fail(f"{what}: pixel {i} is {g}, not {e}")


def chunk(kind, data):
    body = kind.encode() + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
         (1, 0, 2, 2), (0, 1, 1, 2)]


def png(w, h, depth, ctype, samples, interlace=False, plte=b"", trns=b""):
    """samples[y][x] is a tuple of channel samples; rows filtered with each
    filter type in turn."""
    ch = CHANNELS[ctype]
    bpp = max(1, depth * ch // 8)

    def pack(pixels):
        if depth >= 8:
            out = bytearray()
            for px in pixels:
                for s in px:
                    out += s.to_bytes(depth // 8, "big")
            return out
        bits, out = 0, bytearray((len(pixels) * depth + 7) // 8)
        for px in pixels:
            out[bits // 8] |= px[0] << (8 - depth - bits % 8)
            bits += depth
        return out

    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw, n = bytearray(), 0
    for x0, y0, dx, dy in passes:
        if x0 >= w:
            continue
        above = None
        for y in range(y0, h, dy):
            row = pack([samples[y][x] for x in range(x0, w, dx)])
            f = n % 5
            n += 1
            prev = above or bytearray(len(row))
            out = bytearray([f])
            for i, v in enumerate(row):
                a = row[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
                out.append((v - pred) & 255)
            raw += out
            above = row
    ihdr = struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) +
            (chunk("PLTE", plte) if plte else b"") +
            (chunk("tRNS", trns) if trns else b"") +
            chunk("IDAT", zlib.compress(bytes(raw), 9)) + chunk("IEND", b""))


def expected(depth, ctype, samples, palette=None, key=None, alphas=None):
    """The colours the samples mean, independently of the reader."""
    top = (1 << depth) - 1
    out = []
    for row in samples:
        for px in row:
            def eight(v):
                return v >> 8 if depth == 16 else v * 255 // top
            if ctype == 3:
                r, g, b = palette[px[0]]
                a = alphas[px[0]] if alphas and px[0] < len(alphas) else 255
            elif ctype in (0, 4):
                r = g = b = eight(px[0])
                a = 255 if ctype == 0 else (0 if px[1] == 0 else 255)
                if key is not None and px[0] == key[0]:
                    a = 0
            else:
                r, g, b = (eight(v) for v in px[:3])
                a = 255 if ctype == 2 else (0 if px[3] == 0 else 255)
                if key is not None and tuple(px[:3]) == tuple(key):
                    a = 0
            out.append((r, g, b, a))
    return out


def sampled(w, h, depth, ctype):
    ch, top = CHANNELS[ctype], (1 << depth) - 1
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            px = []
            for c in range(ch):
                if (ctype == 4 and c == 1) or (ctype == 6 and c == 3):
                    px.append(0 if (x + 2 * y) % 3 == 0 else top)
                elif depth == 16:
                    px.append(((x * 7 + y * 13 + c * 5) * 37 % 256) * 257)
                else:
                    px.append((x * 7 + y * 13 + c * 5 + x * y) % (top + 1))
            row.append(tuple(px))
        rows.append(row)
    return rows


def pillow_rgba(data):
    im = Image.open(io.BytesIO(data))
    im.load()
    return list(im.convert("RGBA").getdata())


kinds = [(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (2, 8), (2, 16), (3, 1),
         (3, 2), (3, 4), (3, 8), (4, 8), (4, 16), (6, 8), (6, 16)]
for ctype, depth in kinds:
    for interlace in (False, True):
        for w, h in ((17, 11), (1, 1), (3, 2)):
            what = f"type {ctype} at {depth}, {w}x{h}{' interlaced' if interlace else ''}"
            s = sampled(w, h, depth, ctype)
            palette = [(i * 3 % 256, 255 - i, i * 101 % 256) for i in range(1 << depth)] \
                if ctype == 3 else None
            plte = b"".join(bytes(c) for c in palette) if palette else b""
            data = png(w, h, depth, ctype, s, interlace, plte)
            path = f"{work}/made/{ctype}-{depth}-{w}x{h}-{int(interlace)}.png"
            open(path, "wb").write(data)
            want = expected(depth, ctype, s, palette)
            # Pillow turns 16-bit grey into 8 bits by clipping, not by
            # scaling; where it reads faithfully it must agree.
            if not (ctype in (0, 4) and depth == 16):
                if pillow_rgba(data) != [p if p[3] else (*p[:3], 0) for p in want] and \
                        [p for p in pillow_rgba(data) if p[3]] != [p for p in want if p[3]]:
                    fail(f"{what}: Pillow does not read the samples")
            same(dump(path), want, what)

# Transparency chunks: a grey key, an RGB key (8 and 16 bits), an indexed
# table with a partial entry no pixel uses.
cases = []
s = sampled(13, 7, 4, 0)
cases.append(("grey key", png(13, 7, 4, 0, s, trns=struct.pack(">H", 5)),
              expected(4, 0, s, key=(5,))))
s = sampled(13, 7, 8, 2)
k = s[3][4]
cases.append(("RGB key", png(13, 7, 8, 2, s, True, trns=struct.pack(">HHH", *k)),
              expected(8, 2, s, key=k)))
s = sampled(13, 7, 16, 2)
k = s[1][2]
cases.append(("RGB 16 key", png(13, 7, 16, 2, s, trns=struct.pack(">HHH", *k)),
              expected(16, 2, s, key=k)))
s = [[((x + y) % 3 if (x + y) % 3 != 2 else 3,) for x in range(9)] for y in range(4)]
pal = [(10, 20, 30), (40, 50, 60), (70, 80, 90), (100, 110, 120)]
cases.append(("indexed alpha table",
              png(9, 4, 2, 3, s, True, b"".join(bytes(c) for c in pal), bytes([255, 0, 128])),
              expected(2, 3, s, pal, alphas=[255, 0, 128])))
for what, data, want in cases:
    path = f"{work}/made/{what.replace(' ', '-')}.png"
    open(path, "wb").write(data)
    same(dump(path), want, what)
    # Pillow compares a grey key below 8 bits with the widened samples, so
    # it finds other pixels than the key's; the samples say which are.
    if what != "grey key" and \
            [p for p in pillow_rgba(data) if p[3]] != [p for p in want if p[3]]:
        fail(f"{what}: Pillow reads other opaque pixels")

# Pillow's own files.
base = Image.new("RGBA", (23, 9))
for y in range(9):
    for x in range(23):
        base.putpixel((x, y), (x * 11, y * 28, (x * y) % 256, 0 if (x + y) % 4 == 0 else 255))
variants = {
    "RGBA": base, "RGB": base.convert("RGB"), "L": base.convert("L"),
    "LA": base.convert("LA"), "1": base.convert("1"),
    "P": base.convert("RGB").quantize(200), "P16": base.convert("RGB").quantize(16),
    "P4": base.convert("RGB").quantize(4),
}
for name, im in variants.items():
    buf = io.BytesIO()
    bits = {"P16": 4, "P4": 2}.get(name)
    if bits:
        im.save(buf, "PNG", bits=bits)
    else:
        im.save(buf, "PNG")
    data = buf.getvalue()
    path = f"{work}/made/pillow-{name}.png"
    open(path, "wb").write(data)
    same(dump(path), pillow_rgba(data), f"Pillow {name}")

# Refusals: what the reader must not take.
s = sampled(13, 7, 16, 0)
s[2][3] = (0x1234,)
bad16 = png(13, 7, 16, 0, s)
s = sampled(13, 7, 8, 6)
s[1][1] = (1, 2, 3, 128)
partial = png(13, 7, 8, 6, s)
good = open(f"{work}/made/2-8-17x11-0.png", "rb").read()
crc = bytearray(good)
crc[29] ^= 1
idat = good.index(b"IDAT")
refused = {
    "inexact 16 bits": (bad16, "unsupported", "16-bit colours"),
    "partly transparent": (partial, "unsupported", "partly transparent"),
    "IHDR checksum": (bytes(crc), "not-bitmap", "checksum"),
    "cut in IDAT": (good[:idat + 40], "pixels", "cut short"),
    "cut before IEND": (good[:-12], "not-bitmap", "cut short"),
}
for what, (data, fault, reason) in refused.items():
    path = f"{work}/made/bad-{what.replace(' ', '-')}.png"
    open(path, "wb").write(data)
    got = dump(path)
    if got.get("fault") != fault or reason not in got.get("reason", ""):
        fail(f"{what}: {got.get('fault')} {got.get('reason')}, not {fault} {reason}")

# Our files as other programs rewrote them: the same colour at each pixel.
for name in ("seven", "pitch", "clear"):
    ours = dump(f"{work}/ours/{name}.png")
    for program in ("im", "gm", "optipng", "pngquant"):
        path = f"{work}/tools/{name}-{program}.png"
        same(dump(path), ours["pixels"], f"{name} by {program}")

# What we wrote, as Pillow reads it.
for name in ("seven", "full", "single", "clear", "pitch"):
    lines = open(f"{work}/ours/{name}.txt").read().split("\n")
    w, h, transparent = (int(v) for v in lines[0].split())
    table = lines[1].split()
    indices = [int(v) for line in lines[2:2 + h] for v in line.split()]
    im = Image.open(f"{work}/ours/{name}.png")
    if im.mode != "P" or im.size != (w, h):
        fail(f"{name}: Pillow reads {im.mode} {im.size}")
        continue
    if list(im.getdata()) != indices:
        fail(f"{name}: Pillow reads other indices")
    raw = im.getpalette()[:3 * len(table)]
    if ["%02x%02x%02x" % tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)] != table:
        fail(f"{name}: Pillow reads another colour table")
    if im.info.get("transparency") != (transparent if transparent >= 0 else None):
        fail(f"{name}: transparency {im.info.get('transparency')}, not {transparent}")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print("the PNG reader and writer agree with Pillow and the tools")
PY
