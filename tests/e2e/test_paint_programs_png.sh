#!/usr/bin/env bash
# The exports as PNG (vokra-script --png), edited and saved as PNG by
# Pillow, ImageMagick, GraphicsMagick, GIMP (batch), optipng (palettes and
# depths shrunk and reordered) and pngquant (a palette rebuilt), and
# imported back from NAME.png: each edit lands exactly and no other byte of
# the game changes (tests/e2e/paint_programs.py png).
# Only on POSIX systems: under Wine the same programs are tried on BMP files
# (test_paint_programs), and the PNG reader itself by the unit tests.
# Not under the sanitizers: the time goes to the paint programs; the
# importers run under them in the unit tests and the fuzz harnesses.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/paint_programs.py" "$work" png
