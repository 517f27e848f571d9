#!/usr/bin/env bash
# vokra pitch: a pitch exported as a Tiled map renders in Tiled exactly as
# F2 draws it; passed through Tiled's reader and writer (every layer
# format, an external tileset and one embedded again) it imports to no
# change; edited as Tiled leaves it, it imports to the pitch the editor's
# keys make, flipped and added tiles as Tiled draws them; zstd, .tmx and a
# colour of no palette are refused.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_pitch.py" "$work"
