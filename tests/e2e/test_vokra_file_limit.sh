#!/usr/bin/env bash
# Every program under a file-size limit smaller than what it writes: the
# write fails the normal way (status 1 and the reason), no temporary file
# is left, and the game is as it was, instead of the process being killed
# by the limit; and what a run killed in mid-write left is gone after the
# next write of the same output.
# Only on POSIX systems: it needs a file-size limit and strace.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export DISPLAY=":vokra-file-limit-$$"
cp -r "$VOKRA_TEST_GAME" "$work/original"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_file_limit.py" "$work"
