#!/usr/bin/env bash
# The mouse moves the real editor's borderless window: a left drag moves it
# by the pointer's offset, it snaps flush to a screen edge it comes within
# 9 pixels of, and a right click centres it again. A second editor started
# meanwhile ends at once with status 0 and shows nothing.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
expect_window_at 320 140

# drag FROM_X FROM_Y TO_X TO_Y, in screen coordinates; a pause first, so
# that no press makes a double click with the one before.
drag() {
  sleep 0.6
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.1
  xdotool mousemove "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))"
  sleep 0.1
  xdotool mousemove "$3" "$4"
  sleep 0.1
  xdotool mouseup 1
  sleep 0.1
}

drag 800 600 900 650
wait_for_window_at 420 190

# To 6 pixels from the left edge and 5 from the top: both snap to 0.
drag 500 400 86 215
wait_for_window_at 0 0

# Near the bottom right corner (right edge 1917, bottom 1076): snaps flush.
drag 100 100 737 376
wait_for_window_at 640 280

xdotool mousemove 900 500 click 3
wait_for_window_at 320 140

# The single-instance lock: a second editor in the same session.
second_status=0
(cd "$WORK/game" && timeout 20 "$VOKRA_BUILD/vokra-editor") \
  >"$WORK/second.log" 2>&1 || second_status=$?
[ "$second_status" = 0 ] || fail "the second editor ended with $second_status"
windows="$(xdotool search --onlyvisible --name '^VOKRA Picture Editor$' |
  wc -l)"
[ "$windows" = 1 ] || fail "$windows editor windows, expected 1"
kill -0 "$EDITOR_PID" || fail "the first editor has gone"
echo "ok: dragging, snapping and centring move the window"
