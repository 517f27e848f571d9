#!/usr/bin/env bash
# A fault in vokra-editor.exe under Wine (the core's private crash-test
# message, posted to its window from outside, makes the core write through
# a null pointer) reaches the unhandled-exception filter: the report is
# appended to errlog.txt of the game directory and shown in a "Fatal error"
# box while the editor waits; closing the box ends the editor with exit
# code -1 (255 as the shell sees it).
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

crash_message="$(sed -n \
  's/.*MSG_CRASH_TEST = win::WM_USER + \([0-9][0-9]*\);.*/\1/p' \
  "$VOKRA_SOURCE/src/core/shell.h")"
[ -n "$crash_message" ] || fail "no MSG_CRASH_TEST in src/core/shell.h"
crash_message=$((0x0400 + crash_message))

start_xvfb 1920x1080
make_game "$WORK/game"
build_probe
start_editor "$WORK/game"
[ ! -e "$WORK/game/errlog.txt" ] || fail "errlog.txt before any fault"
probe post "$crash_message" || fail "cannot post to the editor's window"

# The box's window id and geometry as X lists them.
box_line() {
  xwininfo -root -tree | grep '"Fatal error": (' | head -n 1
}
box_shown() { [ -n "$(box_line)" ]; }
wait_until 20 "the Fatal error box" box_shown
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended before the box"

log="$WORK/game/errlog.txt"
[ -f "$log" ] || fail "no errlog.txt"
[ "$(grep -c '^Program terminating\.\r\?$' "$log")" = 1 ] ||
  fail "errlog.txt should hold one report: $(cat "$log")"
grep -q '^Exception code: C0000005' "$log" ||
  fail "errlog.txt names no access violation: $(cat "$log")"
grep -q '^Windows: NT' "$log" || fail "errlog.txt names no NT: $(cat "$log")"

# Still there until the box is answered.
sleep 0.5
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended with the box up"
box="$(box_line | awk '{print $1}')"
xdotool windowfocus "$box" 2>/dev/null || fail "cannot focus the box"
xdotool key Return
expect_editor_exit 255
echo "ok: the fault showed the Fatal error box, was logged, and ended with -1"
