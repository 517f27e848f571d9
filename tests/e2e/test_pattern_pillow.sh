#!/usr/bin/env bash
# A pattern bitmap edited in another program comes back with the edit in
# place: pattern 22 of pitch 1 is saved with F2, Pillow opens it as a
# palette image, changes a few pixels and saves it as an 8-bit BMP, and
# INSERT takes it in. The frame, a second export and the saved pitch1.blk
# all hold the edited pixels; the other patterns and pitches are untouched.
set -euo pipefail
py=/usr/bin/python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
game="$work/game"
cp -r "$VOKRA_TEST_GAME" "$game"
cp -r "$game" "$work/original"

run() {
  (cd "$game" && "$VOKRA_BUILD/vokra-script" -) >"$work/$1.out"
}

run export <<EOF
wait 700
key F8
wait 700
key G
key 2
key 2
key Enter
key F2
EOF
[ -f "$game/pt1-22.bmp" ] || { echo "pt1-22.bmp was not written"; exit 1; }
cp "$game/pt1-22.bmp" "$work/exported.bmp"

# Pillow's edit, saved over the exported file.
"$py" - "$game/pt1-22.bmp" "$work/edits" <<'PY'
import json
import struct
import sys

from PIL import Image

path, edits_path = sys.argv[1:3]
data = open(path, "rb").read()
im = Image.open(path)
if im.mode != "P" or im.size != (16, 16):
    sys.exit(f"Pillow reads the export as {im.mode} {im.size}")
table = [tuple(data[54 + 4 * i + k] for k in (2, 1, 0)) for i in range(256)]
raw = im.getpalette()
if [tuple(raw[i:i + 3]) for i in range(0, 768, 3)] != table:
    sys.exit("Pillow's palette is not the export's colour table")
edits = {(0, 0): 255, (15, 0): 1, (0, 15): 78, (15, 15): 107, (7, 9): 200}
for (x, y), index in edits.items():
    if im.getpixel((x, y)) == index:
        sys.exit(f"pixel {(x, y)} already holds {index}: a weak edit")
    im.putpixel((x, y), index)
im.save(path, format="BMP")
saved = open(path, "rb").read()
bits, compression = struct.unpack_from("<HI", saved, 28)
height, = struct.unpack_from("<i", saved, 22)
if (bits, compression) != (8, 0) or height != 16:
    sys.exit(f"Pillow saved {bits} bits, compression {compression}, "
             f"height {height}")
json.dump({f"{x},{y}": v for (x, y), v in edits.items()},
          open(edits_path, "w"))
PY
cp "$game/pt1-22.bmp" "$work/edited.bmp"

run import <<EOF
wait 700
key F8
wait 700
key G
key 2
key 2
key Enter
key Insert
wait 1000
shot $work/imported.bmp
key F2
key Esc
key Y
EOF
grep -qx 'exit 0' "$work/import.out" || { echo "saving on exit failed:"; cat "$work/import.out"; exit 1; }

"$py" - "$work" <<'PY'
import json
import os
import sys

work = sys.argv[1]
game = os.path.join(work, "game")
original = os.path.join(work, "original")
failures = []


def rows_of(path):
    """Top-down pixel rows of a bottom-up 8-bit BMP, read at bfOffBits."""
    d = open(path, "rb").read()
    off = int.from_bytes(d[10:14], "little")
    w = int.from_bytes(d[18:22], "little", signed=True)
    h = int.from_bytes(d[22:26], "little", signed=True)
    stride = (w + 3) & ~3
    return [d[off + r * stride: off + r * stride + w] for r in range(h)][::-1]


edits = {tuple(int(v) for v in k.split(",")): i
         for k, i in json.load(open(os.path.join(work, "edits"))).items()}
before = b"".join(rows_of(os.path.join(work, "exported.bmp")))
want = bytearray(before)
for (x, y), index in edits.items():
    want[16 * y + x] = index
want = bytes(want)

block = open(os.path.join(original, "pitch1.blk"), "rb").read()
if block[22 * 256:23 * 256] != before:
    failures.append("the first export is not pattern 22 of pitch1.blk")
saved = open(os.path.join(game, "pitch1.blk"), "rb").read()
if saved != block[:22 * 256] + want + block[23 * 256:]:
    failures.append("pitch1.blk does not hold exactly the edited pattern 22")
if b"".join(rows_of(os.path.join(game, "pt1-22.bmp"))) != want:
    failures.append("F2 after INSERT does not write the edited pixels")
frame = rows_of(os.path.join(work, "imported.bmp"))
shown = b"".join(frame[92 + y][152:168] for y in range(16))
if shown != want:
    failures.append("the frame does not show the edited pattern at (152, 92)")
for name in sorted(os.listdir(original)):
    if name.startswith("pitch") and name != "pitch1.blk":
        if open(os.path.join(original, name), "rb").read() != \
                open(os.path.join(game, name), "rb").read():
            failures.append(f"{name} changed")
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
echo "pattern pillow: all checks passed"
