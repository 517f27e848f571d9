#!/usr/bin/env bash
# A sprite, a picture, a pitch and a pattern exported by the editor, edited
# and saved by ImageMagick, GraphicsMagick, GIMP (batch mode) and Pillow in
# their usual settings, and imported back: each edit lands exactly and no
# other byte of the game changes (tests/e2e/paint_programs.py).
# Not under the sanitizers: the time goes to the paint programs; the
# importers run under them in the unit tests and the fuzz harnesses.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/paint_programs.py" "$work"
