#!/usr/bin/env bash
# A sheet as a game engine loads it: PixiJS in headless Chromium reads the
# JSON and the PNG and draws sprites 341 and 946 pixel for pixel as the
# editor's own sprite bitmaps have them, transparent where the background is.
# Not under the sanitizers: the time goes to the browser.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/sheet_pixi.py" "$work"
