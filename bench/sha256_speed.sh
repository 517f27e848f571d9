#!/usr/bin/env bash
# sha256_speed.sh: the SHA-256 of a 64 MB file by vokra-zip-tool (our
# hash, fed in 64 KB pieces as a game file is) and by sha256sum, the best
# of five runs each, in MB/s (goal: ours at least 200 MB/s).
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
head -c $((64 << 20)) /dev/urandom >"$work/file"
cat "$work/file" >/dev/null
best() {  # COMMAND...: the fastest of five runs, in seconds
  local t best=""
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%e" -o "$work/time" "$@" >"$work/sum"
    t=$(cat "$work/time")
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best"
}
ours=$(best "$VOKRA_BUILD/vokra-zip-tool" sha256 "$work/file")
cp "$work/sum" "$work/ours.sum"
theirs=$(best sha256sum "$work/file")
cmp -s "$work/ours.sum" "$work/sum" || { echo "sha256_speed: digests differ" >&2; exit 1; }
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  mo = o > 0 ? 64 / o : 0; mt = t > 0 ? 64 / t : 0
  printf "%-34s %8.0f MB/s   sha256sum %6.0f MB/s %s\n", "Sha256/64MB file", mo, mt,
    (mo >= 200 ? ">= " : "MISS ") "200 MB/s"
}'
