#!/usr/bin/env bash
# CPU time of the real editor per presented frame while a replay plays in
# its window on an X server, at 70 and at 100 frames a second, and its
# ratio to the palette-and-magnify conversion of one frame measured by
# vokra-bench in the same run. SECONDS (default 3) is how long each rate is
# measured. The CPU time is the editor's, all its threads, from the
# scheduler's nanosecond counts (or /proc/PID/stat where those are
# missing); the frames are those the frame clock asks for in that time.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/xvfb/xvfb_session.bash"

seconds="${1:-3}"
[ -x "$VOKRA_BUILD/vokra-bench" ] || fail "no $VOKRA_BUILD/vokra-bench"

# Nanoseconds of CPU the process has used so far.
cpu_ns() {
  local pid="$1" total=0 task run
  if [ -r "/proc/$pid/schedstat" ]; then
    for task in /proc/"$pid"/task/*; do
      read -r run _ <"$task/schedstat" || continue
      total=$((total + run))
    done
    echo "$total"
  else
    local ticks
    ticks="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
    echo $((ticks * 1000000000 / $(getconf CLK_TCK)))
  fi
}

# A raw picture of the window: two of them a moment apart show whether
# the replay moves.
grab() { import -window root -crop "1280x800+320+140" +repage "rgb:$1"; }

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
expect_window_at 320 140

# REPLAY MODE, the replay files, the first of them.
xdotool key F9
sleep 1
xdotool key Down Return Home Down Return
sleep 0.5

# measure RATE: prints the line for that rate.
measure() {
  local rate="$1" start end wall_start wall_end
  grab "$WORK/a.rgb"
  sleep 0.3
  grab "$WORK/b.rgb"
  cmp -s "$WORK/a.rgb" "$WORK/b.rgb" && fail "the replay is not playing"
  wall_start="$(date +%s%N)"
  start="$(cpu_ns "$EDITOR_PID")"
  server_start="$(cpu_ns "$XVFB_PID")"
  sleep "$seconds"
  end="$(cpu_ns "$EDITOR_PID")"
  server_end="$(cpu_ns "$XVFB_PID")"
  wall_end="$(date +%s%N)"
  kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended"
  # The frames the clock asked for in the time measured.
  local frames=$(((wall_end - wall_start) * rate / 1000000000))
  [ "$frames" -gt 0 ] || fail "no frames in the time measured"
  echo "$rate $(((end - start) / frames)) $(((server_end - server_start) / frames))"
}

results=("$(measure 70)")
for _ in $(seq 40); do xdotool key KP_Add; done
sleep 0.5
results+=("$(measure 100)")
xdotool key Escape
sleep 0.3
xdotool key Escape
expect_editor_exit 0

# The baselines of this machine now.
# The median of five, as this machine's neighbours make single runs swing.
table="$("$VOKRA_BUILD/vokra-bench" --table --benchmark_filter='^Baseline/' \
  --benchmark_repetitions=5 --benchmark_min_time=0.1 2>/dev/null)" ||
  fail "vokra-bench failed"
conversion_ns="$(awk '$1 == "Baseline/PaletteMagnify" {
  v = $2; if ($3 == "ms") v *= 1e6; else if ($3 == "us") v *= 1e3; print int(v) }' \
  <<<"$table")"
[ -n "$conversion_ns" ] && [ "$conversion_ns" -gt 0 ] ||
  fail "no conversion baseline in: $table"

# The rows of vokra-bench's table: the window has no ratio to the memcpy
# worth giving, so its column is left empty. VOKRA_BENCH_ROWS_ONLY=1 leaves
# out the heading, for ./dev bench, which prints it once.
if [ -z "${VOKRA_BENCH_ROWS_ONLY:-}" ]; then
  printf '\n%-34s %14s %12s %14s %8s\n' "benchmark" "CPU/frame" "x memcpy" \
    "x conversion" "goal"
  printf '%-34s %14s %12s %14s %8s\n' "Baseline/PaletteMagnify" \
    "$(awk -v n="$conversion_ns" 'BEGIN { printf "%.2f us", n / 1e3 }')" "" "1.000" ""
fi
for line in "${results[@]}"; do
  read -r rate per_frame server <<<"$line"
  awk -v r="$rate" -v f="$per_frame" -v s="$server" -v c="$conversion_ns" 'BEGIN {
    ratio = f / c
    printf "%-34s %14s %12s %14.3f %8s\n", "Window/Playback" r "fps (Xvfb)",
      sprintf("%.2f us", f / 1e3), "", ratio, (ratio <= 2 ? "<= 2x" : "MISS 2x")
    printf "%-34s %14s %12s %14.3f %8s\n", "  X server at " r "fps",
      sprintf("%.2f us", s / 1e3), "", s / c, "" }'
done
