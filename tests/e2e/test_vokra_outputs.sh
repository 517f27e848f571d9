#!/usr/bin/env bash
# What vokra writes: an output of its kind's extension, never over a file
# of a game or over what the command reads, whatever names it; names and
# texts that are not ASCII (and, where the system has them, names that are
# not UTF-8) work, texts for JSON that are not UTF-8 are refused.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export DISPLAY=":vokra-outputs-$$"
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_outputs.py" "$work"
