#!/usr/bin/env bash
# The editor's bitmaps as other programs see them, and what those programs
# write taken back in:
#  - sprite and picture exports read by Pillow, by ImageMagick and by a plain
#    reading of the bytes agree on size, colour table and pixel indices, and
#    match what the editor showed;
#  - export then import without an edit changes nothing (frames, .256 bytes,
#    a second export);
#  - Pillow edits, and ImageMagick's rewrites (uncompressed, and its
#    run-length default), import with the edits in place (frames, .256
#    bytes), and replaced sprites survive a save and a restart; no
#    temporary file is left behind;
#  - shift+F2 writes all 1334 sprites as F2 does;
#  - INSERT on a picture whose .256 file has gone does not create it.
# Sprite 307 is 46 x 62 (even width, rows padded by 2), sprite 1321 is 33 x 9
# (odd width, rows padded by 3). The picture ring starts crowd, fill, stad,
# sunset.
set -euo pipefail
py=/usr/bin/python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
game="$work/game"
mkdir -p "$work/shots" "$work/exports" "$work/made" "$work/orig"
cp -r "$VOKRA_TEST_GAME" "$game"
cp "$game"/*.256 "$work/orig/"
cp -r "$game" "$work/all"
cp -r "$game" "$work/gone"

# Runs a script (standard input) in the game directory; its output lines
# are kept in $work/NAME.out.
run() {
  (cd "$game" && "$VOKRA_BUILD/vokra-script" -) >"$work/$1.out"
}

# Makes the edited files or checks a stage, in Python: stage PHASE.
stage() {
  "$py" - "$1" "$work" "$VOKRA_SOURCE/tests/e2e/bmp_fixtures.py" <<'PY'
import os
import shutil
import struct
import subprocess
import sys

phase, work, fixtures = sys.argv[1:4]
game = os.path.join(work, "game")
shots = os.path.join(work, "shots")
exports = os.path.join(work, "exports")
made = os.path.join(work, "made")
failures = []

# sprite -> background index of its export (key 0 gives 3, key 3 gives 114)
SPRITES = {"0307": 3, "1321": 114}
# Pillow edits of the sprite exports: (index, points). 0 and 16 are both
# transparent; 17 is drawn as colour 1 and 255 as colour 15.
SPRITE_EDITS = {
    "0307": [(17, [(0, 0)]), (255, [(45, 61)]), (0, [(10, 10)]),
             (16, [(20, 30)]), (12, [(5, 40)])],
    "1321": [(9, [(0, 0), (32, 8), (16, 4)])],
}
# ImageMagick's rewrites of the sprite exports: target sprite, source,
# arguments, accepted.
SPRITE_MAGICK = [
    ("0400", "0307", ["-compress", "none", "BMP3:"], True),  # 40 bytes, 256 colours
    ("0401", "1321", ["-compress", "none", ""], True),  # 124-byte header
    ("0402", "0307", [""], True),  # run-length coded
]
# Pillow edits of the picture exports, some passed on through ImageMagick.
PICTURE_EDITS = {
    "crowd": dict(pixels=[(255, [(100, 10), (319, 199)]), (0, [(0, 50)]),
                          (7, [(160, 100)])]),
    "fill": dict(pixels=[(200, [(10, 30), (300, 150)])],
                 magick=["-compress", "none", "BMP3:"]),
    "stad": dict(pixels=[(1, [(50, 50)])], magick=[""]),  # run-length
    # components that are not multiples of 4 lose their two lowest bits
    "sunset": dict(colour=((160, 100), (255, 130, 3))),
}
PICTURES = list(PICTURE_EDITS)


def fail(msg):
    failures.append(msg)


def read_bmp(path):
    """Headers, colour table and top-down rows of an uncompressed 8-bit BMP,
    from the bytes alone."""
    d = open(path, "rb").read()
    assert d[:2] == b"BM", path
    off_bits, = struct.unpack_from("<I", d, 10)
    (bi_size, w, h, _planes, bits, comp, size_image, _, _, clr_used,
     clr_important) = struct.unpack_from("<IiiHHIIiiII", d, 14)
    assert bits == 8 and comp == 0 and h > 0, (path, bits, comp, h)
    n = clr_used or 256
    t = 14 + bi_size
    pal = [(d[t + 4 * i + 2], d[t + 4 * i + 1], d[t + 4 * i]) for i in range(n)]
    stride = (w + 3) & ~3
    rows = [d[off_bits + r * stride: off_bits + (r + 1) * stride]
            for r in range(h)][::-1]
    return dict(data=d, off_bits=off_bits, bi_size=bi_size, w=w, h=h,
                clr_used=clr_used, clr_important=clr_important,
                size_image=size_image, pal=pal, stride=stride,
                rows=[r[:w] for r in rows], padding=[r[w:] for r in rows])


def pillow_view(path):
    from PIL import Image
    im = Image.open(path)
    im.load()
    raw = im.getpalette() or []
    pal = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
    px = list(im.getdata())
    rows = [bytes(px[y * im.size[0]:(y + 1) * im.size[0]])
            for y in range(im.size[1])]
    return im.mode, im.size, pal, rows


def magick_view(path):
    """Size, class, colour map and every pixel's colour as ImageMagick
    reads them (colours as raw RGB: its text listing is slow)."""
    fmt = subprocess.run(["/usr/bin/identify", "-format", "%w %h %r", path],
                         check=True, capture_output=True, text=True).stdout
    w, h, klass = fmt.split()[:3]
    verbose = subprocess.run(["/usr/bin/identify", "-verbose", path],
                             check=True, capture_output=True,
                             text=True).stdout.splitlines()
    cmap = []
    entries = 0
    for i, line in enumerate(verbose):
        s = line.strip()
        if s.startswith("Colormap entries:"):
            entries = int(s.split(":")[1])
        elif s == "Colormap:":
            for e in verbose[i + 1:i + 1 + entries]:
                rgb = e.split("(")[1].split(")")[0].split(",")
                cmap.append(tuple(int(float(v)) for v in rgb[:3]))
    rgb = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    colours = {(i % int(w), i // int(w)): tuple(rgb[3 * i:3 * i + 3])
               for i in range(len(rgb) // 3)}
    return (int(w), int(h)), klass, cmap, colours


def compare_readers(path, colours_expected):
    """Pillow, ImageMagick and the byte reading agree on the bitmap."""
    b = read_bmp(path)
    name = os.path.basename(path)
    if len(b["pal"]) != colours_expected:
        fail(f"{name}: {len(b['pal'])} colours, expected {colours_expected}")
    mode, size, pal, rows = pillow_view(path)
    if mode != "P" or size != (b["w"], b["h"]):
        fail(f"{name}: Pillow sees {mode} {size}")
    if pal != b["pal"]:
        fail(f"{name}: Pillow's palette differs ({len(pal)} entries)")
    if rows != b["rows"]:
        fail(f"{name}: Pillow's pixel indices differ")
    size, klass, cmap, colours = magick_view(path)
    if size != (b["w"], b["h"]) or klass != "PseudoClass":
        fail(f"{name}: ImageMagick sees {size} {klass}")
    if cmap != b["pal"]:
        fail(f"{name}: ImageMagick's colour map differs ({len(cmap)} entries)")
    bad = [(x, y) for y in range(b["h"]) for x in range(b["w"])
           if colours.get((x, y)) != b["pal"][b["rows"][y][x]]]
    if bad:
        fail(f"{name}: ImageMagick's colours differ at {len(bad)} pixels, "
             f"first {bad[0]}")
    return b


def sprite_origin(w, h):
    return (320 - w) // 2, (200 - h) // 2


def expected_view(bmp, background):
    """The sprite's area in SPRITE MODE's frame for a sprite bitmap: 0 and
    16 are transparent, other bytes keep their low four bits."""
    return [bytes(background if v in (0, 16) else v & 15 for v in row)
            for row in bmp["rows"]]


def check_sprite_view(shot_name, bmp, background, what):
    shot = read_bmp(os.path.join(shots, shot_name))
    x0, y0 = sprite_origin(bmp["w"], bmp["h"])
    want = expected_view(bmp, background)
    bad = [(x, y) for y in range(bmp["h"]) for x in range(bmp["w"])
           if shot["rows"][y0 + y][x0 + x] != want[y][x]]
    if bad:
        x, y = bad[0]
        fail(f"{what}: {len(bad)} sprite pixels differ in {shot_name}, first "
             f"({x},{y}): {shot['rows'][y0 + y][x0 + x]} for {want[y][x]}")
    # Below the sprite number, nothing but the background around the sprite.
    stray = [(x, y) for y in range(16, 200) for x in range(320)
             if not (x0 <= x < x0 + bmp["w"] and y0 <= y < y0 + bmp["h"])
             and shot["rows"][y][x] != background]
    if stray:
        fail(f"{what}: {len(stray)} pixels outside the sprite are not the "
             f"background in {shot_name}, first {stray[0]}")


def same_frames(a, b, what):
    fa = read_bmp(os.path.join(shots, a))
    fb = read_bmp(os.path.join(shots, b))
    if fa["rows"] != fb["rows"] or fa["pal"] != fb["pal"]:
        diff = sum(x != y for ra, rb in zip(fa["rows"], fb["rows"])
                   for x, y in zip(ra, rb))
        fail(f"{what}: {a} and {b} differ ({diff} pixels)")


def picture_file(path):
    d = open(path, "rb").read()
    return d[:64000], d[64000:]


def original_picture(name):
    return picture_file(os.path.join(work, "orig", f"{name}.256"))


LABEL_ROWS = 16  # the picture's name is drawn over its top rows


def check_picture_view(shot_name, pixels, palette6, what):
    shot = read_bmp(os.path.join(shots, shot_name))
    if shot["pal"] != [tuple(4 * c for c in palette6[3 * i:3 * i + 3])
                       for i in range(256)]:
        fail(f"{what}: the palette on screen is not the picture's")
    bad = [(x, y) for y in range(LABEL_ROWS, 200) for x in range(320)
           if shot["rows"][y][x] != pixels[y * 320 + x]]
    if bad:
        fail(f"{what}: {len(bad)} pixels of {shot_name} are not the "
             f"picture's, first {bad[0]}")


def fixture(*args):
    subprocess.run(["/usr/bin/python3", fixtures, *args], check=True)


def pillow_edits(src, dst, edits):
    """Each (index, points) step is a separate open, edit and save."""
    current = src
    for i, (index, points) in enumerate(edits):
        out = dst if i == len(edits) - 1 else f"{dst}.{i}.bmp"
        fixture("pillow-edit", current, out, str(index),
                *[f"{x},{y}" for x, y in points])
        current = out


def magick(src, dst, args):
    *options, prefix = args
    subprocess.run(["/usr/bin/convert", src, *options, prefix + dst],
                   check=True)


def expected_picture(name):
    """The .256 contents after importing the picture's edited bitmap."""
    edit = PICTURE_EDITS[name]
    pixels, palette6 = original_picture(name)
    if edit.get("refused"):
        return pixels, palette6
    pixels, palette6 = bytearray(pixels), bytearray(palette6)
    for index, points in edit.get("pixels", []):
        for x, y in points:
            if pixels[y * 320 + x] == index:
                fail(f"{name}.256 already holds {index} at ({x},{y}): "
                     "a weak edit")
            pixels[y * 320 + x] = index
    if "colour" in edit:
        (x, y), rgb = edit["colour"]
        k = pixels[y * 320 + x]
        palette6[3 * k:3 * k + 3] = bytes(c >> 2 for c in rgb)
    return bytes(pixels), bytes(palette6)


if phase == "exports":
    for n, background in SPRITES.items():
        b = compare_readers(os.path.join(exports, f"spr{n}.bmp"), 17)
        w, h = b["w"], b["h"]
        if (b["off_bits"], b["bi_size"], b["clr_used"], b["clr_important"]) \
                != (122, 40, 17, 17):
            fail(f"spr{n}.bmp: header fields {b['off_bits']} {b['bi_size']} "
                 f"{b['clr_used']} {b['clr_important']}")
        if len(b["data"]) != 122 + b["stride"] * h or \
                b["size_image"] != b["stride"] * h:
            fail(f"spr{n}.bmp: {len(b['data'])} bytes for {w} x {h}")
        if any(p != bytes([16]) * len(p) for p in b["padding"]):
            fail(f"spr{n}.bmp: row padding is not index 16")
        shot = read_bmp(os.path.join(shots, f"view-{n}.bmp"))
        if b["pal"][:16] != shot["pal"][:16]:
            fail(f"spr{n}.bmp: colours 0..15 are not the standard palette's")
        if b["pal"][16] != shot["pal"][background]:
            fail(f"spr{n}.bmp: colour 16 is not the background {background}")
        if not any(16 in r for r in b["rows"]) or \
                not any(v not in (0, 16) for r in b["rows"] for v in r):
            fail(f"spr{n}.bmp: expected both transparent and drawn pixels")
        check_sprite_view(f"view-{n}.bmp", b, background, f"export of {n}")
    # ImageMagick is slow on 64000 pixels: it reads one picture, the byte
    # reading checks them all.
    for name in PICTURES:
        path = os.path.join(exports, f"{name}.bmp")
        b = compare_readers(path, 256) if name == "crowd" else read_bmp(path)
        if len(b["data"]) != 65078 or b["off_bits"] != 1078 or \
                (b["w"], b["h"]) != (320, 200):
            fail(f"{name}.bmp: {len(b['data'])} bytes, pixels at "
                 f"{b['off_bits']}")
        pixels, palette6 = original_picture(name)
        if b"".join(b["rows"]) != pixels:
            fail(f"{name}.bmp: pixels are not the picture's")
        if b["pal"] != [tuple(4 * c for c in palette6[3 * i:3 * i + 3])
                        for i in range(256)]:
            fail(f"{name}.bmp: colour table is not the picture's palette")
        check_picture_view(f"view-{name}.bmp", pixels, palette6,
                           f"view of {name}")

elif phase == "roundtrip":
    for n in SPRITES:
        same_frames(f"view-{n}.bmp", f"roundtrip-{n}.bmp",
                    f"sprite {n} imported unedited")
        first = open(os.path.join(exports, f"spr{n}.bmp"), "rb").read()
        again = open(os.path.join(game, f"spr{n}.bmp"), "rb").read()
        if first != again:
            fail(f"spr{n}.bmp: a second export after the import differs")
    if open(os.path.join(game, "crowd.256"), "rb").read() != \
            open(os.path.join(work, "orig", "crowd.256"), "rb").read():
        fail("crowd.256 changed by importing its unedited bitmap")
    same_frames("view-crowd.bmp", "roundtrip-crowd.bmp",
                "picture imported unedited")

elif phase == "make":
    for n, edits in SPRITE_EDITS.items():
        pillow_edits(os.path.join(exports, f"spr{n}.bmp"),
                     os.path.join(made, f"spr{n}.bmp"), edits)
    for n, src, args, _ in SPRITE_MAGICK:
        magick(os.path.join(exports, f"spr{src}.bmp"),
               os.path.join(made, f"spr{n}.bmp"), args)
    for name, edit in PICTURE_EDITS.items():
        src = os.path.join(exports, f"{name}.bmp")
        dst = os.path.join(made, f"{name}.bmp")
        if "colour" in edit:
            (x, y), rgb = edit["colour"]
            k = original_picture(name)[0][y * 320 + x]
            fixture("pillow-colour", src, dst, str(k),
                    ",".join(str(c) for c in rgb))
        else:
            pillow_edits(src, dst + ".pillow.bmp" if "magick" in edit else dst,
                         edit["pixels"])
            if "magick" in edit:
                magick(dst + ".pillow.bmp", dst, edit["magick"])
    for f in os.listdir(made):
        if f.count(".") == 1:
            shutil.copy(os.path.join(made, f), game)

elif phase == "edits":
    for n, background in SPRITES.items():
        b = read_bmp(os.path.join(made, f"spr{n}.bmp"))
        if b["clr_used"] != 17 or b["bi_size"] != 40:
            fail(f"Pillow's spr{n}.bmp is not the expected writer output")
        old = read_bmp(os.path.join(exports, f"spr{n}.bmp"))
        if expected_view(b, background) == expected_view(old, background):
            fail(f"Pillow's edit of spr{n}.bmp changed no sprite pixel")
        check_sprite_view(f"edited-{n}.bmp", b, background,
                          f"Pillow edit of {n}")
    # Where the edits of sprite 307 were put, each at a place that showed
    # something else before.
    shot = read_bmp(os.path.join(shots, "edited-0307.bmp"))
    before = read_bmp(os.path.join(shots, "view-0307.bmp"))
    x0, y0 = sprite_origin(46, 62)
    for (x, y), want in {(0, 0): 1, (45, 61): 15, (10, 10): 3, (20, 30): 3,
                         (5, 40): 12}.items():
        if before["rows"][y0 + y][x0 + x] == want:
            fail(f"sprite 307 already shows {want} at ({x},{y}): a weak edit")
        if shot["rows"][y0 + y][x0 + x] != want:
            fail(f"edited sprite 307: ({x},{y}) shows "
                 f"{shot['rows'][y0 + y][x0 + x]}, expected {want}")
    for n, src, args, accepted in SPRITE_MAGICK:
        if accepted:
            # Rewritten without an edit: the export's image, however stored.
            b = read_bmp(os.path.join(exports, f"spr{src}.bmp"))
            check_sprite_view(f"edited-{n}.bmp", b, 3,
                              f"ImageMagick's spr{n}.bmp")
        else:
            same_frames(f"before-{n}.bmp", f"edited-{n}.bmp",
                        f"ImageMagick's run-length spr{n}.bmp")
    for name in PICTURES:
        pixels, palette6 = picture_file(os.path.join(game, f"{name}.256"))
        want_pixels, want_palette = expected_picture(name)
        if palette6 != want_palette:
            diff = [i // 3 for i in range(768) if palette6[i] != want_palette[i]]
            fail(f"{name}.256: palette entries {sorted(set(diff))[:8]} are "
                 "not the bitmap's")
        if pixels != want_pixels:
            diff = [i for i in range(64000) if pixels[i] != want_pixels[i]]
            fail(f"{name}.256: {len(diff)} pixels are not the bitmap's, "
                 f"first at row {diff[0] // 320} column {diff[0] % 320}")
        check_picture_view(f"edited-{name}.bmp", want_pixels, want_palette,
                           f"{name} after its import")
        if PICTURE_EDITS[name].get("refused"):
            same_frames(f"before-{name}.bmp", f"edited-{name}.bmp",
                        f"ImageMagick's run-length {name}.bmp")

elif phase == "export-all":
    everything = os.path.join(work, "all")
    names = sorted(f for f in os.listdir(everything) if f.endswith(".bmp"))
    if names != [f"spr{n:04d}.bmp" for n in range(1334)]:
        fail(f"shift+F2 wrote {len(names)} bitmaps, not spr0000..spr1333")
    colours = read_bmp(os.path.join(exports, "spr0307.bmp"))["pal"]
    for f in names:
        b = read_bmp(os.path.join(everything, f))
        if (b["off_bits"], b["clr_used"], b["pal"]) != (122, 17, colours) or \
                len(b["data"]) != 122 + b["stride"] * b["h"]:
            fail(f"shift+F2's {f} is not a 17-colour sprite bitmap on "
                 "background 3")
            break
    if open(os.path.join(everything, "spr0307.bmp"), "rb").read() != \
            open(os.path.join(exports, "spr0307.bmp"), "rb").read():
        fail("shift+F2's spr0307.bmp differs from F2's")

elif phase == "restart":
    for n in ("0307", "1321", "0400", "0401", "0402"):
        same_frames(f"edited-{n}.bmp", f"restart-{n}.bmp",
                    f"sprite {n} after saving and starting again")

if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
}

# Exports: sprite 307 on background 3, sprite 1321 on background 114
# (key 3), the first four pictures at brightness 0.
run export <<EOF
wait 700
key G
key 3
key 0
key 7
key Enter
shot $work/shots/view-0307.bmp
key F2
key G
key 1
key 3
key 2
key 1
key Enter
key 3
shot $work/shots/view-1321.bmp
key F2
key F6
wait 700
shot $work/shots/view-crowd.bmp
key F2
wait 1000
key Space
shot $work/shots/view-fill.bmp
key F2
wait 1000
key Space
shot $work/shots/view-stad.bmp
key F2
wait 1000
key Space
shot $work/shots/view-sunset.bmp
key F2
EOF
for f in spr0307.bmp spr1321.bmp crowd.bmp fill.bmp stad.bmp sunset.bmp; do
  [ -f "$game/$f" ] || { echo "$f was not written"; exit 1; }
  cp "$game/$f" "$work/exports/"
done
stage exports

# Unedited round trip; each sprite is exported again after its import.
run roundtrip <<EOF
wait 700
key G
key 3
key 0
key 7
key Enter
key Insert
wait 1000
shot $work/shots/roundtrip-0307.bmp
key F2
key G
key 1
key 3
key 2
key 1
key Enter
key 3
key Insert
wait 1000
shot $work/shots/roundtrip-1321.bmp
key F2
key F6
wait 700
key Insert
wait 1000
shot $work/shots/roundtrip-crowd.bmp
EOF
stage roundtrip
cp "$work/orig/crowd.256" "$game/"

stage make
ls -A "$game" >"$work/files-before-edits"
run edits <<EOF
wait 700
key G
key 3
key 0
key 7
key Enter
key Insert
wait 1000
shot $work/shots/edited-0307.bmp
key G
key 1
key 3
key 2
key 1
key Enter
key 3
key Insert
wait 1000
shot $work/shots/edited-1321.bmp
key 0
key G
key 4
key 0
key 0
key Enter
key Insert
wait 1000
shot $work/shots/edited-0400.bmp
key Space
key Insert
wait 1000
shot $work/shots/edited-0401.bmp
key Space
shot $work/shots/before-0402.bmp
key Insert
wait 1000
shot $work/shots/edited-0402.bmp
key F6
wait 700
key Insert
wait 1000
shot $work/shots/edited-crowd.bmp
key Space
key Insert
wait 1000
shot $work/shots/edited-fill.bmp
key Space
shot $work/shots/before-stad.bmp
key Insert
wait 1000
shot $work/shots/edited-stad.bmp
key Space
key Insert
key Y
wait 1000
shot $work/shots/edited-sunset.bmp
key Esc
key Y
EOF
grep -qx 'exit 0' "$work/edits.out" || { echo "saving on exit failed:"; cat "$work/edits.out"; exit 1; }
stage edits
# Rewriting the .256 files and saving the sprite files leave nothing behind.
ls -A "$game" | diff "$work/files-before-edits" - || { echo "files appeared or went in the game directory"; exit 1; }

# The replaced sprites come back from the saved files.
run restart <<EOF
wait 700
key G
key 3
key 0
key 7
key Enter
shot $work/shots/restart-0307.bmp
key G
key 1
key 3
key 2
key 1
key Enter
key 3
shot $work/shots/restart-1321.bmp
key 0
key G
key 4
key 0
key 0
key Enter
shot $work/shots/restart-0400.bmp
key Space
shot $work/shots/restart-0401.bmp
key Space
shot $work/shots/restart-0402.bmp
EOF
stage restart

# Shift+F2 in an untouched game writes every sprite, each as F2 would.
(cd "$work/all" && "$VOKRA_BUILD/vokra-script" -) >"$work/all.out" <<EOF
wait 700
key Shift+F2
wait 10
EOF
stage export-all

# INSERT on a picture whose .256 file went away after it was shown: the
# bitmap is read, the file is not created again, the program goes on. The
# file is removed once the editor has answered "window" after F6.
cp "$work/exports/crowd.bmp" "$work/gone/"
ls -A "$work/gone" | grep -vx crowd.256 >"$work/files-gone"
coproc editor { cd "$work/gone" && exec "$VOKRA_BUILD/vokra-script" -; }
editor_pid=$editor_PID
# Copies of the pipes: bash unsets the coprocess's array once it has ended,
# which it may before its last line is read.
exec {from_editor}<&"${editor[0]}" {to_editor}>&"${editor[1]}"
printf 'wait 700\nkey F6\nwait 700\nwindow\n' >&"$to_editor"
read -r line <&"$from_editor"
rm "$work/gone/crowd.256"
printf 'key Insert\nwait 1000\nkey F3\nkey Esc\n' >&"$to_editor"
read -r line <&"$from_editor"
[ "$line" = "exit 0" ] || { echo "after INSERT without its .256: $line"; exit 1; }
wait "$editor_pid" || true
ls -A "$work/gone" | diff "$work/files-gone" - || { echo "INSERT without its .256 left files behind"; exit 1; }
echo "bmp interop: all checks passed"
