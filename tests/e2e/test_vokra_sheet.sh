#!/usr/bin/env bash
# vokra sheet: a kit exported as one sheet and imported back unchanged
# leaves every file as it was; recoloured by ImageMagick and by GIMP (batch)
# exactly the recoloured pixels change in the game files; a cell made larger
# or a hot spot moved is taken; a sheet or JSON that does not fit the game is
# refused before anything changes; and vokra stays off a game whose editor
# runs.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_sheet.py" "$work"
