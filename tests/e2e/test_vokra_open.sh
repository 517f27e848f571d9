#!/usr/bin/env bash
# vokra PACKAGE.vokramod... on a terminal, as a player opens mods without
# typing mod commands: each package asked about in turn, applied, put on
# top of another, replaced by another version or taken out again, and the
# game compared byte for byte with what mod apply and mod remove give.
# Only on POSIX systems: on Windows the questions are message boxes, which
# the drop test answers.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_open.py" "$work"
