#!/usr/bin/env bash
# mod_speed.sh: vokra mod on a kit of 303 sprites and a title picture, as a
# player and a modder run it, against the plain tools in the same run:
# applying it against cp of the files the apply writes (goal: within 3x),
# and making it from two whole game directories against cmp of every file
# of the two (goal: within 3x). Wall-clock time over several runs each,
# read from bash's own clock (a date program started for it would add its
# start-up to every interval).
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export DISPLAY=":vokra-bench-mod-$$"
runs=10
"$VOKRA_BUILD/vokra-mkgame" "$work/original" >/dev/null
cp -r "$work/original" "$work/modded"
/usr/bin/python3 - "$work/modded" <<'PY'
import struct, sys
team = sys.argv[1] + "/TEAM1.DAT"
data = bytearray(open(team, "rb").read())
at = 0
for _ in range(303):
    height, units = struct.unpack_from("<hh", data, at + 12)
    for k in range(at + 24, at + 24 + height * units * 8):
        data[k] ^= 0x11
    at += 24 + height * units * 8
open(team, "wb").write(data)
title = sys.argv[1] + "/vokratitle.256"
data = bytearray(open(title, "rb").read())
for k in range(0, 64000, 7):
    data[k] = (data[k] + 1) % 256
open(title, "wb").write(data)
PY
add() { awk -v s="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.6f", s + a - b }'; }
"$VOKRA_BUILD/vokra" mod make "$work/original" "$work/modded" "$work/kit.vokramod" \
  --name Kit >/dev/null

apply=0 copy=0 make=0 compare=0
for run in $(seq "$runs"); do
  rm -rf "$work/game" "$work/copy"
  cp -r "$work/original" "$work/game"
  # What the copies wrote goes to the disk first: not the apply's to flush.
  sync
  t0=$EPOCHREALTIME
  "$VOKRA_BUILD/vokra" --game "$work/game" mod apply "$work/kit.vokramod" >/dev/null
  t1=$EPOCHREALTIME
  # The files the apply wrote, copied as cp copies them.
  written=()
  for f in "$work/game"/* "$work/game"/vokra-mods/*; do
    [ -f "$f" ] || continue
    rel="${f#"$work/game/"}"
    cmp -s "$f" "$work/original/$rel" 2>/dev/null || written+=("$f")
  done
  mkdir -p "$work/copy"
  sync
  t2=$EPOCHREALTIME
  cp "${written[@]}" "$work/copy/"
  t3=$EPOCHREALTIME
  "$VOKRA_BUILD/vokra" mod make "$work/original" "$work/modded" "$work/again.vokramod" \
    --name Kit >/dev/null
  t4=$EPOCHREALTIME
  for f in "$work/original"/*; do
    cmp -s "$f" "$work/modded/$(basename "$f")" || true
  done
  t5=$EPOCHREALTIME
  apply=$(add "$apply" "$t1" "$t0")
  copy=$(add "$copy" "$t3" "$t2")
  make=$(add "$make" "$t4" "$t3")
  compare=$(add "$compare" "$t5" "$t4")
done
awk -v a="$apply" -v c="$copy" -v m="$make" -v k="$compare" -v n="${#written[@]}" 'BEGIN {
  r = a / c
  printf "%-34s %-26s %10.4f %8s\n", "Mod/ApplyKit", "cp of the " n " files", r,
    (r <= 3 ? "<= " : "MISS ") "3"
  r = m / k
  printf "%-34s %-26s %10.4f %8s\n", "Mod/MakeKit", "cmp of every file", r,
    (r <= 3 ? "<= " : "MISS ") "3"
}'
