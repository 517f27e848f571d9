#!/usr/bin/env bash
# A fault in the real editor appends its report to errlog.txt and shows it
# in a "Fatal error" box (drawn by a fresh image of the program, since the
# faulting one must not touch the display); closing the box ends the editor
# with exit code -1.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
kill -SEGV "$EDITOR_PID"

# The box's title and geometry as X lists them ("485x262+717+272").
box_geometry() {
  xwininfo -root -tree | sed -n 's/.*"Fatal error": ([^)]*)  *\([0-9x+]*\) .*/\1/p' | head -1
}
box_shown() { [ -n "$(box_geometry)" ]; }
wait_until 10 "the Fatal error box" box_shown
grep -q '^Program terminating\.$' "$WORK/game/errlog.txt" ||
  fail "errlog.txt holds no report"
[ "$(grep -c '^Program terminating\.$' "$WORK/game/errlog.txt")" = 1 ] ||
  fail "errlog.txt should hold one entry"

# The box's button is at the middle of its bottom edge.
IFS='x+' read -r WIDTH HEIGHT X Y <<<"$(box_geometry)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 19)) click 1
expect_editor_exit 255
echo "ok: the crash report's box was shown and the editor ended with -1"
