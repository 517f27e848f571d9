#!/usr/bin/env bash
# A sprite replaced from a bitmap and saved on exit: the rebuilt data file
# and the index hold exactly the bytes an independent reading of the format
# gives, and every other file is untouched. N leaves everything as it was.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/before"
cp -r "$work/before" "$work/game"

# A 21 x 13 bitmap of our own (odd width, different size), written here.
/usr/bin/python3 - "$work/game/spr0342.bmp" <<'PY'
import struct, sys
w, h = 21, 13
stride = (w + 3) & ~3
pixels = bytearray()
for y in range(h):  # bottom row first
    row = bytes(((x * 3 + y) % 17) for x in range(w))
    pixels += row + bytes([16]) * (stride - w)
# The colours of an export on the first background: the sixteen sprite
# colours (red, green, blue) and black.
SPRITE_COLOURS = [
    (0x00, 0x00, 0x24), (0xB4, 0xB4, 0xB4), (0xFC, 0xFC, 0xFC), (0, 0, 0),
    (0x6C, 0x24, 0x00), (0xB4, 0x48, 0x00), (0xFC, 0x6C, 0x00),
    (0x6C, 0x6C, 0x6C), (0x24, 0x24, 0x24), (0x48, 0x48, 0x48),
    (0xFC, 0x00, 0x00), (0x00, 0x00, 0xFC), (0x6C, 0x00, 0x24),
    (0x90, 0x90, 0xFC), (0x24, 0x90, 0x00), (0xFC, 0xFC, 0x00), (0, 0, 0)]
colours = b"".join(bytes([b, g, r, 0]) for r, g, b in SPRITE_COLOURS)
head = struct.pack("<HIHHI", 0x4D42, 54 + len(colours) + len(pixels), 0, 0, 54 + len(colours))
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 0, 0, 17, 17)
open(sys.argv[1], "wb").write(head + info + colours + pixels)
PY
cp "$work/game/spr0342.bmp" "$work/spr0342.bmp"

out="$(printf 'key G\nkey 3\nkey 4\nkey 2\nkey Enter\nkey Insert\nkey Esc\nkey N\n' |
  "$VOKRA_BUILD/vokra-script" --dir "$work/game" -)"
[ "$out" = "exit 0" ] || { echo "unexpected output: $out"; exit 1; }
for f in SPRITE.DAT TEAM1.DAT; do
  cmp -s "$work/before/$f" "$work/game/$f" || { echo "N changed $f"; exit 1; }
done

out="$(printf 'key G\nkey 3\nkey 4\nkey 2\nkey Enter\nkey Insert\nkey Esc\nkey Y\n' |
  "$VOKRA_BUILD/vokra-script" --dir "$work/game" -)"
[ "$out" = "exit 0" ] || { echo "unexpected output: $out"; exit 1; }
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/check_sprite_save.py" \
  "$work/before" "$work/game" 342 "$work/spr0342.bmp"
leftovers="$(ls -A "$work/game" | grep -c saving || true)"
[ "$leftovers" = 0 ] || { echo "temporary files left"; exit 1; }
echo "ok"
