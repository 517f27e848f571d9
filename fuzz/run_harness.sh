#!/usr/bin/env bash
# run_harness.sh FUZZ-BUILD HARNESS SECONDS: replays the harness's committed
# findings, then fuzzes it for SECONDS on its corpus in FUZZ-BUILD (seeded
# from the demo game when empty). Fails on any crash, leak, sanitizer report
# or hang; the input that caused it is left in FUZZ-BUILD/artifacts/.
# VOKRA_FUZZ_FLAGS adds libFuzzer options (e.g. -use_value_profile=1).
set -euo pipefail

build="$(cd "$1" && pwd)" harness="$2" seconds="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exe="$build/fuzz-$harness"
corpus="$build/corpus/$harness"
findings="$here/findings/$harness"
artifacts="$build/artifacts/$harness"
[ -x "$exe" ] || { echo "run_harness: $exe is not built" >&2; exit 1; }
mkdir -p "$corpus" "$artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ -z "$(ls -A "$corpus")" ]; then
  VOKRA_FUZZ_SEEDS="$corpus" "$exe" >/dev/null
fi

dirs=("$corpus")
if [ -d "$findings" ] && [ -n "$(ls -A "$findings")" ]; then
  # Every past finding must run clean before anything new is tried.
  "$exe" -runs=0 "$findings"
  dirs+=("$findings")
fi

[ "$seconds" -gt 0 ] || exit 0
exec "$exe" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 ${VOKRA_FUZZ_FLAGS:-} \
  "${dirs[@]}"
