#!/usr/bin/env bash
# Under a file-size limit smaller than a game file, a save fails the normal
# way: nothing is replaced, nothing is left behind, the exit question stays
# open (N then ends the program), instead of the process being killed.
# Only on POSIX systems: it needs a file-size limit.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/game"
cp -r "$work/game" "$work/old"
# Neither the changed pitch's layout (9240 bytes) nor its pattern block
# fits 4 KiB.
script='key F7
key Ctrl+E
key Ctrl+Up
key Esc
key Y
key N'
set +e
out="$(ulimit -f 4; printf '%s\n' "$script" |
  "$VOKRA_BUILD/vokra-script" --dir "$work/game" - 2>&1)"
status=$?
set -e
failed=0
[ "$status" = 0 ] || { echo "status $status (killed by the limit?)"; failed=1; }
[ "$out" = "$(printf 'beep\nexit 0')" ] || { echo "output: $out"; failed=1; }
diff -rq "$work/old" "$work/game" || { echo "a file was changed"; failed=1; }
left="$(ls -A "$work/game" | grep -E '\.saving-|\.backup-|^\.vokra-commit' || true)"
[ -z "$left" ] || { echo "left behind: $left"; failed=1; }
[ "$failed" = 0 ] && echo "the save failed cleanly and the question stayed open"
exit "$failed"
