#!/usr/bin/env bash
# A pitch exported with F2, edited in Pillow as a palette image and saved by
# Pillow as BMP under the import name, comes back through INSERT with the
# edit in place: the view shows it, and the files saved on exit hold exactly
# the edited image.
set -euo pipefail
py=/usr/bin/python3
fixtures="$VOKRA_SOURCE/tests/e2e/pitch_fixtures.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
game="$work/game"
mkdir -p "$work/shots"
cp -r "$VOKRA_TEST_GAME" "$game"

# Pitch 2 in the type "normal".
printf 'key F7\nkey Space\nkey Add\nkey Add\nkey Add\nkey Add\nkey F2\n' |
  (cd "$game" && "$VOKRA_BUILD/vokra-script" -) >/dev/null
[ -f "$game/pitch2-normal.bmp" ] || { echo "no export"; exit 1; }

# A white block across a tile boundary, a line of colour 80 and one pixel
# of the last index, in top-down coordinates.
"$py" - "$game/pitch2-normal.bmp" "$game/pitch2.bmp" <<'PY'
import sys
from PIL import Image, ImageDraw
im = Image.open(sys.argv[1])
assert im.mode == "P" and im.size == (672, 848), (im.mode, im.size)
before = im.tobytes()
draw = ImageDraw.Draw(im)
draw.rectangle([100, 20, 140, 60], fill=79)
draw.line([(0, 100), (300, 100)], fill=80)
im.putpixel((671, 847), 255)
assert im.tobytes() != before
im.save(sys.argv[2], format="BMP")
PY

out="$(printf 'key F7\nkey Space\nkey Add\nkey Add\nkey Add\nkey Add\nkey Insert\nwait 1000\nshot inserted.bmp\nkey Esc\nkey Y\n' |
  (cd "$work/shots" && "$VOKRA_BUILD/vokra-script" --dir "$game" -))"
[ "$out" = "exit 0" ] || { echo "unexpected output: $out"; exit 1; }
cd "$game"
"$py" "$fixtures" view "$work/shots/inserted.bmp" pitch2.bmp 0 0 16
"$py" "$fixtures" saved 2 - pitch2.bmp
# The edit really is in the saved pitch, not only the export's image.
if "$py" "$fixtures" saved 2 - pitch2-normal.bmp 2>/dev/null; then
  echo "the saved pitch does not show the edit"; exit 1
fi
exit 0
