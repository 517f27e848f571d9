#!/usr/bin/env bash
# A sprite, a picture, a pitch and a pattern exported by the editor, edited
# and saved by ImageMagick, GraphicsMagick, GIMP (batch mode) and Pillow in
# their usual settings, and imported back: each edit lands exactly and no
# other byte of the game changes (tests/e2e/paint_programs.py).
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/paint_programs.py" "$work"
