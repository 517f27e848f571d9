#!/usr/bin/env bash
# A fault in the real editor appends its report to errlog.txt of the game
# directory and shows it in a "Fatal error" box while the editor waits;
# closing the box ends the editor with exit code -1 (255 as the shell sees
# it). On X the fault is a SIGSEGV and the box is drawn by a fresh image of
# the program, since the faulting one must not touch the display; under
# Wine it is the core's private crash-test message, posted to its window
# from outside, which makes the core write through a null pointer, caught
# by the unhandled-exception filter.
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

if [ "$SYSTEM" = wine ]; then
  crash_message="$(sed -n \
    's/.*MSG_CRASH_TEST = win::WM_USER + \([0-9][0-9]*\);.*/\1/p' \
    "$VOKRA_SOURCE/src/core/shell.h")"
  [ -n "$crash_message" ] || fail "no MSG_CRASH_TEST in src/core/shell.h"
  crash_message=$((0x0400 + crash_message))
  build_probe
fi

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
[ ! -e "$WORK/game/errlog.txt" ] || fail "errlog.txt before any fault"
if [ "$SYSTEM" = wine ]; then
  probe post "$crash_message" || fail "cannot post to the editor's window"
else
  kill -SEGV "$EDITOR_PID"
fi

wait_until 60 "the Fatal error box" box_shown "Fatal error"
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended before the box"

log="$WORK/game/errlog.txt"
[ -f "$log" ] || fail "no errlog.txt"
[ "$(grep -c '^Program terminating\.\r\?$' "$log")" = 1 ] ||
  fail "errlog.txt should hold one report: $(cat "$log")"
if [ "$SYSTEM" = wine ]; then
  grep -q '^Exception code: C0000005' "$log" ||
    fail "errlog.txt names no access violation: $(cat "$log")"
  grep -q '^Windows: NT' "$log" || fail "errlog.txt names no NT: $(cat "$log")"
fi

# Still there until the box is answered.
sleep 0.5
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended with the box up"
if [ "$SYSTEM" = wine ]; then
  box="$(box_line "Fatal error" | awk '{print $1}')"
  xdotool windowfocus "$box" 2>/dev/null || fail "cannot focus the box"
  xdotool key Return
else
  # The box's button is at the middle of its bottom edge; its geometry as
  # X lists it: "485x262+717+272".
  IFS='x+' read -r width height x y <<<"$(box_line "Fatal error" |
    sed -n 's/.*"Fatal error": ([^)]*)  *\([0-9x+]*\) .*/\1/p')"
  xdotool mousemove $((x + width / 2)) $((y + height - 19)) click 1
fi
expect_editor_exit 255
echo "ok: the fault showed the Fatal error box, was logged, and ended with -1"
