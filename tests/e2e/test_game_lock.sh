#!/usr/bin/env bash
# One program at a time on a game, whatever the display: a vokra-script run
# and a vokra command each hold their game while they work on it, vokra
# and vokra-script are refused there (with DISPLAY unset or any other),
# runs on other games go ahead at the same time, and a holder killed with
# SIGKILL leaves the game free.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/game_lock.py" "$work"
