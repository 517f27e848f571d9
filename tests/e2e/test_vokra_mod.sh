#!/usr/bin/env bash
# vokra mod, as a modder and a player use it: a package made from two game
# directories and applied to a copy of the original gives the modded files
# byte for byte, and removing it gives the original; two mods in either
# order; the wrong base, a conflict and --over; damaged and hostile
# packages; and a real vokra killed or failed at every step of an apply and
# of a remove leaves the game and its record all old or all new.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_mod.py" "$work"
