#!/usr/bin/env bash
# A save killed half way leaves its commit record; a start that cannot read
# that record (EIO at its open or its read) stops with the record's name
# and the reason, exit 1, and deletes nothing, so that the next start
# finishes or undoes the save. A save by root under umask 077 on a game of
# another user, killed half way, is finished by that user's next start.
# Only on POSIX systems: it needs strace, setpriv and a umask.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The save: a sprite changed through its bitmap (TEAM1.DAT and SPRITE.DAT)
# and a pitch layout (pitch1.dat).
cp -r "$VOKRA_TEST_GAME" "$work/old"
printf '%s\n' 'key G' 'key 3' 'key 4' 'key 2' 'key Enter' 'key F2' >"$work/export.vks"
"$VOKRA_BUILD/vokra-script" --dir "$work/old" "$work/export.vks" >/dev/null
/usr/bin/python3 - "$work/old/spr0342.bmp" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
off = int.from_bytes(data[10:14], "little")
data[off] = (data[off] + 1) % 16 or 1
open(sys.argv[1], "wb").write(data)
PY
printf '%s\n' 'key G' 'key 3' 'key 4' 'key 2' 'key Enter' 'key Insert' \
  'key F7' 'key Ctrl+E' 'key Ctrl+Up' 'key Esc' 'key Y' >"$work/save.vks"
cp -r "$work/old" "$work/new"
"$VOKRA_BUILD/vokra-script" --dir "$work/new" "$work/save.vks" >/dev/null
diff -rq "$work/old" "$work/new" >/dev/null && { echo "the save changed nothing"; exit 1; }

state_of() {
  if diff -rq -x '.*' "$work/old" "$1" >/dev/null; then echo old
  elif diff -rq -x '.*' "$work/new" "$1" >/dev/null; then echo new
  else echo mixed; fi
}

# interrupt DIR [OWNER]: the save in DIR (a copy of the old game, owned by
# OWNER when given; the save is then root's, under umask 077) killed at the
# first rename that leaves it half done: its record in place, the files
# mixed.
interrupt() {
  local dir="$1" owner="${2:-}" n
  for n in $(seq 2 12); do
    rm -rf "$dir"
    cp -a "$work/old" "$dir"
    [ -z "$owner" ] || chown -R "$owner" "$dir"
    (set +e
     [ -z "$owner" ] || umask 077
     strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 \
       -e inject=rename,renameat,renameat2:signal=KILL:when="$n" \
       "$VOKRA_BUILD/vokra-script" --dir "$dir" "$work/save.vks" >/dev/null 2>&1
     true) 2>/dev/null
    if [ -e "$dir/.vokra-commit" ] && [ "$(state_of "$dir")" = mixed ]; then
      return 0
    fi
  done
  echo "no kill left the save half done"
  exit 1
}

interrupt "$work/half"
cp -a "$work/half" "$work/kept"

# on_record KIND PROGRAM ARGS...: the number of the call of that kind
# (openat or read) that opens or reads the record, in a start of the
# program on a copy of the half-done game.
on_record() {
  local kind="$1"
  shift
  rm -rf "$work/probe"
  cp -a "$work/kept" "$work/probe"
  (cd "$work/probe" && strace -f -qq -y -o "$work/calls" -e trace=openat,read \
    "$@" <<<'key Esc' >/dev/null 2>&1) || true
  awk -v kind="$kind" '$2 ~ "^" kind "\\(" { n++ }
    $2 ~ "^" kind "\\(" && /\.vokra-commit[">]/ { print n; exit }' "$work/calls"
}

want="the last save was interrupted and cannot be finished: .vokra-commit: the disk failed (input/output error)"
for program in script vokra; do
  if [ "$program" = script ]; then
    command=("$VOKRA_BUILD/vokra-script" --dir . -)
    said="vokra-script: $want"
  else
    command=("$VOKRA_BUILD/vokra" mod list)
    said="vokra: mod list: $want"
  fi
  for kind in openat read; do
    n="$(on_record "$kind" "${command[@]}")"
    [ -n "$n" ] || { fail "$program: no $kind of the record was seen"; continue; }
    set +e
    (cd "$work/half" && strace -f -qq -o /dev/null -e trace="$kind" \
      -e inject="$kind":error=EIO:when="$n" "${command[@]}" <<<'key Esc' \
      >"$work/out" 2>"$work/err")
    status=$?
    set -e
    [ "$status" = 1 ] || fail "$program, EIO at the record's $kind: status $status"
    grep -qxF "$said" "$work/err" ||
      fail "$program, EIO at the record's $kind said: $(cat "$work/err")"
    if [ "$program" = script ]; then
      grep -qxF "messagebox Error: The ${want#the }" "$work/out" ||
        fail "EIO at the record's $kind showed: $(cat "$work/out")"
    fi
    diff -r "$work/kept" "$work/half" >/dev/null ||
      fail "$program, EIO at the record's $kind changed the directory:" \
        "$(diff -rq "$work/kept" "$work/half")"
  done
done

# The start with the record readable again finishes or undoes it.
rm -rf "$work/half"
cp -a "$work/kept" "$work/half"
"$VOKRA_BUILD/vokra-script" --dir "$work/half" - <<<'key Esc' >"$work/out" 2>&1 ||
  fail "the start after the faults: $(cat "$work/out")"
[ "$(state_of "$work/half")" != mixed ] || fail "the next start left the files mixed"
left="$(ls -A "$work/half" | grep -E '\.saving-|\.backup-|^\.vokra-commit' || true)"
[ -z "$left" ] || fail "the next start left $left"

# Root's save under umask 077 on a game of another user, then that user.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  chmod 755 "$work"
  cp "$VOKRA_BUILD/vokra-script" "$work/vokra-script"
  interrupt "$work/theirs" nobody
  set +e
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    "$work/vokra-script" --dir "$work/theirs" - <<<'key Esc' >"$work/out" 2>&1
  status=$?
  set -e
  [ "$status" = 0 ] ||
    fail "the owner's start after root's save: status $status: $(cat "$work/out")"
  [ "$(state_of "$work/theirs")" != mixed ] ||
    fail "the owner's start left root's save half done"
  left="$(ls -A "$work/theirs" | grep -E '\.saving-|\.backup-|^\.vokra-commit' || true)"
  [ -z "$left" ] || fail "the owner's start left $left"
else
  echo "not root: the umask case is tried where the tests run as root"
fi
[ "$failed" = 0 ] && echo "an unreadable record stops the start; a readable one is finished"
exit "$failed"
