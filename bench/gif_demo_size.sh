#!/usr/bin/env bash
# gif_demo_size.sh [LIMIT]: every recording of the demo game as a GIF clip
# by vokra, at scales 1 and 2, against what gifsicle -O3 makes of the same
# file: both sizes and their ratio (goal 1.1). With a LIMIT, fails where
# ours is more than LIMIT times gifsicle's. The clips are made side by
# side, each from a game of its own (a game is held by one command at a
# time).
set -euo pipefail
limit="${1:-}"
build="${VOKRA_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/vokra-mkgame" "$work/game" >/dev/null
recordings=$(cd "$work/game" && ls -- *.hil *.rpl)
jobs=()
for r in $recordings; do
  for scale in 1 2; do
    (
      cp -r "$work/game" "$work/game-$r-$scale"
      "$build/vokra" --game "$work/game-$r-$scale" clip "$r" \
        "$work/$r-$scale.gif" --scale "$scale" >/dev/null
      gifsicle -O3 "$work/$r-$scale.gif" -o "$work/$r-$scale-O3.gif" 2>/dev/null
    ) &
    jobs+=($!)
  done
done
for j in "${jobs[@]}"; do wait "$j"; done
status=0
for r in $recordings; do
  for scale in 1 2; do
    ours=$(stat -c %s "$work/$r-$scale.gif")
    theirs=$(stat -c %s "$work/$r-$scale-O3.gif")
    awk -v n="Gif/$r/scale$scale" -v o="$ours" -v t="$theirs" 'BEGIN {
      r = o / t
      printf "%-34s %-26s %10.4f %8s   %d bytes ours, %d gifsicle\n", n,
        "gifsicle -O3", r, (r <= 1.1 ? "<= " : "MISS ") "1.1", o, t
    }'
    if [ -n "$limit" ] &&
      awk -v a="$ours" -v b="$theirs" -v l="$limit" 'BEGIN { exit !(a > l * b) }'; then
      echo "$r at scale $scale: more than $limit times gifsicle's size" >&2
      status=1
    fi
  done
done
exit $status
