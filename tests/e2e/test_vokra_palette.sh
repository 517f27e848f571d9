#!/usr/bin/env bash
# vokra palette export: the sprite colours, a picture's and a pitch type's
# palettes as .gpl, .pal, .act and .hex, each byte checked against colours
# read here from the game's own files and the editor's exports; GIMP and
# Pillow load the .gpl with every colour at its index; wrong requests and
# outputs over game files are refused.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_palette.py" "$work"
