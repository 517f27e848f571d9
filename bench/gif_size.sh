#!/usr/bin/env bash
# The GIF writer's clip of a scrolling pitch (tests/tools/gif_frames.cpp:
# 300 frames at 50 a second, 16 players and a ball) against gifsicle -O3
# run on the same frames written plainly, at scales 1 and 2: both sizes and
# their ratio. With a LIMIT, fails where ours is more than LIMIT times
# gifsicle's.
#   bench/gif_size.sh [LIMIT]    (the build in $VOKRA_BUILD, else build/)
set -euo pipefail
limit="${1:-}"
build="${VOKRA_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for scale in 1 2; do
  "$build/gif_frames" --scale "$scale" "$work/ours.gif" >/dev/null
  "$build/gif_frames" --scale "$scale" --plain "$work/plain.gif" >/dev/null
  gifsicle -O3 "$work/plain.gif" -o "$work/gifsicle.gif"
  ours=$(stat -c %s "$work/ours.gif")
  theirs=$(stat -c %s "$work/gifsicle.gif")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
  echo "scale $scale: ours $ours bytes, gifsicle -O3 $theirs bytes, ratio $ratio"
  if [ -n "$limit" ] &&
    awk -v a="$ours" -v b="$theirs" -v l="$limit" 'BEGIN { exit !(a > l * b) }'; then
    echo "scale $scale: more than $limit times gifsicle's size" >&2
    status=1
  fi
done
exit $status
