#!/usr/bin/env bash
# The real vokra-script with EIO injected by strace at each lseek and at
# each read of the game files in turn, while it starts and saves a change,
# or replaces a picture's file: a length or a read that failed is never
# taken for a short or an empty file. Each run stops at the start with a
# message naming the file and writes nothing, or refuses the change on
# screen and writes nothing, or prints and writes what the run without the
# fault does.
# Only on POSIX systems: it needs strace.
# Not under the sanitizers: their leak check does not work under ptrace,
# which strace uses; the loaders' faults run under them in the unit tests.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=0

# The files in which directory B differs from directory A, with their
# sizes in both.
differences() {
  local a="$1" b="$2" f
  for f in $( (ls -A "$a"; ls -A "$b") | sort -u); do
    cmp -s "$a/$f" "$b/$f" ||
      echo "  $f: $(stat -c %s "$b/$f" 2>/dev/null || echo none) bytes," \
        "expected $(stat -c %s "$a/$f" 2>/dev/null || echo none)"
  done
  return 0
}

# fault_walk NAME SCRIPT FILE...: SCRIPT run in a copy of $work/old, once
# without a fault and then with EIO at the n-th lseek, then read, of the
# FILEs (names in the game directory) for each n until there are no more.
# A run may go on as without the fault, write nothing when its frame
# ($work/shot.bmp, where SCRIPT takes one) shows other than the run
# without the fault, or stop at the start naming the file and write
# nothing. Sets starts_failed to the files whose fault stopped the start
# and refused to the count of changes refused.
fault_walk() {
  local name="$1" script="$2"
  shift 2
  local paths=() f
  for f in "$@"; do paths+=(-P "$work/game/$f"); done
  rm -rf "$work/game" "$work/new" "$work/shot.bmp" "$work/want.bmp"
  cp -r "$work/old" "$work/game"
  "$VOKRA_BUILD/vokra-script" --dir "$work/game" "$script" >"$work/want"
  mv "$work/game" "$work/new"
  if [ -f "$work/shot.bmp" ]; then mv "$work/shot.bmp" "$work/want.bmp"; fi
  starts_failed=""
  refused=0
  local call n injected=0 stopped=0 status faulted how
  for call in lseek read; do
    for n in $(seq 1 1000); do
      rm -rf "$work/game" "$work/shot.bmp"
      cp -r "$work/old" "$work/game"
      set +e
      strace -f -qq -y -o "$work/trace" "${paths[@]}" -e trace="$call" \
        -e inject="$call":error=EIO:when="$n" \
        "$VOKRA_BUILD/vokra-script" --dir "$work/game" "$script" \
        >"$work/out" 2>"$work/err"
      status=$?
      set -e
      grep -q 'INJECTED' "$work/trace" || break  # fewer such calls
      injected=$((injected + 1))
      # The file of the failed call, from the descriptor's path.
      faulted="$(grep 'INJECTED' "$work/trace" | sed -E 's/^[^<]*<([^>]*)>.*/\1/')"
      faulted="${faulted##*/}"
      how="$name, EIO at $call $n ($faulted)"
      if [ "$status" = 255 ] &&
        grep -q '^messagebox Error: Can'"'"'t init!\\n\\nReason:\\n[^\\]*'"$faulted" \
          "$work/out"; then
        starts_failed+=" $faulted"
        stopped=$((stopped + 1))
        differences "$work/old" "$work/game" >"$work/diff"
        if [ -s "$work/diff" ]; then
          echo "$how: the start failed but wrote"
          cat "$work/diff"
          failed=1
        fi
        continue
      fi
      if ! cmp -s "$work/out" "$work/want"; then
        echo "$how: status $status, printed:"
        cat "$work/out"
        failed=1
        continue
      fi
      differences "$work/new" "$work/game" >"$work/diff"
      [ -s "$work/diff" ] || continue
      if [ -f "$work/want.bmp" ] && ! cmp -s "$work/shot.bmp" "$work/want.bmp" &&
        [ -z "$(differences "$work/old" "$work/game")" ]; then
        refused=$((refused + 1))  # and it showed
        continue
      fi
      echo "$how: it went on, and the files are not those of the run without it:"
      cat "$work/diff"
      failed=1
    done
  done
  [ "$injected" -ge 10 ] || { echo "$name: only $injected faults"; failed=1; }
  echo "$name: $injected faults; $stopped stopped the start, $refused" \
    "refused the change, the rest went as without them"
}

cp -r "$VOKRA_TEST_GAME" "$work/old"

# PATTERN MODE, the first pattern of pitch 1 deleted (its block gets
# shorter, its layout keeps its length), and the save, faulted in every
# file the start reads.
printf '%s\n' 'key F8' 'key Delete' 'key Y' 'key Esc' 'key Y' >"$work/delete.vks"
mapfile -t files < <(ls "$work/old")
fault_walk "a pattern deleted" "$work/delete.vks" "${files[@]}"
for f in SPRITE.DAT TEAM1.DAT vokratitle.256 pitch1.dat pitch6.blk; do
  case " $starts_failed " in
    *" $f "*) ;;
    *) echo "no fault in $f stopped the start"; failed=1 ;;
  esac
done
[ "$(stat -c %s "$work/new/pitch1.blk")" -lt \
  "$(stat -c %s "$work/old/pitch1.blk")" ] ||
  { echo "the delete did not shorten pitch1.blk"; failed=1; }

# A picture whose file holds more than its 64768 bytes is replaced from its
# bitmap in PICTURE MODE: the rest of the old file goes into the new one,
# or nothing is written.
printf '%s\n' 'key F6' 'key F2' 'key Esc' >"$work/export.vks"
"$VOKRA_BUILD/vokra-script" --dir "$work/old" "$work/export.vks" >/dev/null
[ -f "$work/old/crowd.bmp" ] || { echo "F2 wrote no crowd.bmp"; exit 1; }
/usr/bin/python3 - "$work/old" <<'PY'
import sys
d = sys.argv[1]
bmp = bytearray(open(d + "/crowd.bmp", "rb").read())
off = int.from_bytes(bmp[10:14], "little")
bmp[off] ^= 1
open(d + "/crowd.bmp", "wb").write(bmp)
open(d + "/crowd.256", "ab").write(b"what the game keeps past the picture" * 8)
PY
printf '%s\n' 'key F6' 'key Insert' "shot $work/shot.bmp" 'key Esc' \
  >"$work/import.vks"
fault_walk "a picture replaced" "$work/import.vks" crowd.256 crowd.bmp
cmp -s "$work/old/crowd.256" "$work/new/crowd.256" &&
  { echo "the import did not change crowd.256"; failed=1; }
[ "$(stat -c %s "$work/new/crowd.256")" = "$(stat -c %s "$work/old/crowd.256")" ] ||
  { echo "the import did not keep the rest of crowd.256"; failed=1; }
[ "$refused" -ge 1 ] || { echo "no fault refused the import"; failed=1; }

[ "$failed" = 0 ] && echo "no failed lseek or read was taken for a shorter file"
exit "$failed"
