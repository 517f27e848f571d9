#!/usr/bin/env bash
# apng_size.sh [FRAMES]: the synthetic replay's first FRAMES frames (1400,
# 20 s, by default) as a clip of ours and as apngasm makes it of the same
# frames, with the ratio of the sizes and the one we aim for. apngasm takes
# about a minute for each 700 frames.
set -euo pipefail
frames="${1:-1400}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$VOKRA_BUILD/vokra-png-tool" clip "$work" "$frames" 1 >/dev/null
(cd "$work" && apngasm theirs.png frame*.png 1 70 >/dev/null)
ours=$(stat -c %s "$work/clip.png")
theirs=$(stat -c %s "$work/theirs.png")
awk -v f="$frames" -v o="$ours" -v t="$theirs" 'BEGIN {
  r = o / t
  printf "\n%-34s %-26s %10.4f %8s\n", "Apng/ReplayClipBytes", "apngasm (" f " frames)", r,
    (r <= 1.25 ? "<= " : "MISS ") "1.25"
  printf "%-34s %d bytes ours, %d apngasm\n", "", o, t
}'
