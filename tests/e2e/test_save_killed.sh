#!/usr/bin/env bash
# The real vokra-script killed with SIGKILL at each file-system call a save
# of sprites and pitches makes (strace stops it there), or that call made to
# fail with EIO: after the next start the game files are, as a set, all old
# or all new, and nothing of the save is left in the directory; a save that
# failed left them all old.
# Only on POSIX systems: it needs strace.
# Not under the sanitizers: each run is killed or failed at one call, and
# the recovery the next start makes runs under them in the unit tests.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The bitmap F2 wrote, changed before Insert reads it back.
script="$work/save.vks"
printf '%s\n' 'key G' 'key 3' 'key 4' 'key 2' 'key Enter' 'key F2' >"$work/export.vks"
cp -r "$VOKRA_TEST_GAME" "$work/base"
"$VOKRA_BUILD/vokra-script" --dir "$work/base" "$work/export.vks" >/dev/null
/usr/bin/python3 - "$work/base/spr0342.bmp" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
off = int.from_bytes(data[10:14], "little")
data[off] = (data[off] + 1) % 16 or 1
open(sys.argv[1], "wb").write(data)
PY
mv "$work/base" "$work/old"
printf '%s\n' 'key G' 'key 3' 'key 4' 'key 2' 'key Enter' 'key Insert' \
  'key F7' 'key Ctrl+E' 'key Ctrl+Up' 'key Esc' 'key Y' >"$script"

# The new files, from a save nothing disturbs.
cp -r "$work/old" "$work/new"
out="$("$VOKRA_BUILD/vokra-script" --dir "$work/new" "$script")"
# (Ctrl+E beeps.)
[ "$out" = "$(printf 'beep\nexit 0')" ] || { echo "the plain save printed: $out"; exit 1; }
changed="$(cd "$work/old" && for f in *; do cmp -s "$f" "../new/$f" || echo "$f"; done)"
echo "$changed" | grep -q '^TEAM1.DAT$' || { echo "the save wrote no TEAM1.DAT"; exit 1; }
echo "$changed" | grep -q '^pitch1.dat$' || { echo "the save wrote no pitch1.dat"; exit 1; }

# The game directory after the next start: all old or all new, nothing left.
check_after_restart() {
  local what="$1"
  "$VOKRA_BUILD/vokra-script" --dir "$work/game" - <<<'key Esc' >"$work/out2"
  if [ "$(cat "$work/out2")" != "exit 0" ]; then
    echo "after $what the next start printed: $(cat "$work/out2")"
    failed=1
  fi
  left="$(ls -A "$work/game" | grep -E '\.saving-|\.backup-|^\.vokra-commit' || true)"
  [ -z "$left" ] || { echo "$what: left $left"; failed=1; }
  state_of_game
  if [ -z "$state" ]; then
    echo "$what: the files are neither all old nor all new:"
    diff -rq "$work/old" "$work/game" || true
    failed=1
  fi
}
state_of_game() {
  state=""
  diff -rq -x '.*' "$work/old" "$work/game" >/dev/null && state=old
  diff -rq -x '.*' "$work/new" "$work/game" >/dev/null && state=new
  return 0
}

# strace counts the calls of each system call apart: stopping at the n-th
# call of each in turn reaches every one of the save's calls.
failed=0
kills=0
errors=0
calls=(fsync fdatasync rename renameat renameat2 link linkat unlink unlinkat)
for call in "${calls[@]}"; do
  for n in $(seq 1 60); do
    rm -rf "$work/game"
    cp -r "$work/old" "$work/game"
    # In a subshell of its own, whose report of the kill goes nowhere.
    (set +e
     strace -f -qq -o /dev/null -e trace="$call" \
      -e inject="$call":signal=KILL:when="$n" \
      "$VOKRA_BUILD/vokra-script" --dir "$work/game" "$script" >"$work/out" 2>&1
     echo $? >"$work/status") 2>/dev/null
    [ "$(cat "$work/status")" = 0 ] && break  # the save makes fewer such calls
    kills=$((kills + 1))
    check_after_restart "a kill at $call $n"
  done
  for n in $(seq 1 60); do
    rm -rf "$work/game"
    cp -r "$work/old" "$work/game"
    strace -f -qq -o "$work/trace" -e trace="$call" \
      -e inject="$call":error=EIO:when="$n" \
      "$VOKRA_BUILD/vokra-script" --dir "$work/game" "$script" >"$work/out" 2>&1 ||
      true
    grep -q 'INJECTED' "$work/trace" || break  # fewer such calls
    errors=$((errors + 1))
    # Failed (the question stays open, the script runs out): all old.
    # Succeeded anyway (a removal failed after the commit): all new.
    state_of_game
    if grep -qx 'exit 0' "$work/out"; then want=new; else want=old; fi
    if [ "$state" != "$want" ]; then
      echo "EIO at $call $n: the files are '$state', expected $want"
      failed=1
    fi
    check_after_restart "EIO at $call $n"
  done
done
[ "$errors" -ge 10 ] || { echo "only $errors errors were injected"; failed=1; }
[ "$kills" -ge 10 ] || { echo "only $kills kills happened"; failed=1; }
[ "$failed" = 0 ] && echo "$kills kills and $errors failed calls, each finished or undone"
exit "$failed"
