#!/usr/bin/env bash
# clip_speed.sh: the demo's longest replay (final.rpl, 51 s) made into
# clips by vokra as a user runs it, the whole program included: the CPU
# time of each (the median of five runs for the animated PNG) against the
# recording's own length (goal: an animated PNG at least 100 times faster
# than it plays), and the first ten seconds' animated PNG against what
# apngasm makes of the same frames.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export DISPLAY=":vokra-bench-$$"
"$VOKRA_BUILD/vokra-mkgame" "$work/game" >/dev/null
row() {  # OUT GOAL RUNS: the median CPU of RUNS clips, as the ratio to its length
  local out="$1" seconds cpu
  : >"$work/cpus"
  for _ in $(seq "$3"); do
    /usr/bin/time -f "%U %S" -o "$work/time" "$VOKRA_BUILD/vokra" \
      --game "$work/game" clip final.rpl "$work/$out" >"$work/said"
    awk '{ print $1 + $2 }' "$work/time" >>"$work/cpus"
  done
  seconds=$(sed -n 's/.*\(frames\|images\), \([0-9.]*\) s$/\2/p' "$work/said")
  cpu=$(sort -n "$work/cpus" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  awk -v n="Clip/${out}" -v s="$seconds" -v c="$cpu" -v goal="$2" 'BEGIN {
    r = c > 0 ? s / c : 0
    printf "%-34s %8.2f s CPU for %.2f s   %7.1fx real time %s\n", n, c, s, r,
      goal == "" ? "" : (r >= goal ? ">= " goal "x" : "MISS " goal "x")
  }'
}
# The median of five, as the other benchmarks take; the GIF, which has no
# goal, once.
row final.png 100 5
row final.gif "" 1
"$VOKRA_BUILD/vokra" --game "$work/game" clip final.rpl "$work/start.png" \
  --to 10 >/dev/null
mkdir "$work/frames"
ln "$work/start.png" "$work/frames/ours.png"
(cd "$work/frames" && apngdis ours.png >/dev/null &&
  apngasm theirs.png apngframe*.png 1 70 >/dev/null)
ours=$(stat -c %s "$work/start.png")
theirs=$(stat -c %s "$work/frames/theirs.png")
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  r = o / t
  printf "%-34s %-26s %10.4f %8s\n", "Clip/final.png first 10 s", "x apngasm", r,
    (r <= 1.25 ? "<= " : "MISS ") "1.25"
}'
