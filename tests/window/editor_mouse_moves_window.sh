#!/usr/bin/env bash
# The mouse moves the real editor's borderless window: a left drag (under
# Wine the window captures the mouse) moves it by the pointer's offset,
# also halfway through the drag, it snaps flush to a screen edge it comes
# within 9 pixels of, and a right click centres it again. Esc then ends it
# with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
wait_for_window_at 320 140

# drag FROM_X FROM_Y TO_X TO_Y HALF_LEFT HALF_TOP, in screen coordinates:
# the window is at HALF_LEFT HALF_TOP when the pointer is halfway, which
# also shows that the editor has the press and the moves before the
# release comes. A pause first, so that no press makes a double click with
# the one before.
drag() {
  sleep 0.6
  xdotool mousemove "$1" "$2" mousedown 1
  xdotool mousemove "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))"
  wait_for_window_at "$5" "$6"
  xdotool mousemove "$3" "$4"
  xdotool mouseup 1
}

drag 800 600 900 650 370 165
wait_for_window_at 420 190

# To 6 pixels from the left edge and 5 from the top: both snap to 0.
drag 500 400 86 215 213 97
wait_for_window_at 0 0

# Near the bottom right corner (right edge 1917, bottom 1076): snaps flush.
drag 100 100 737 376 318 138
wait_for_window_at 640 280

xdotool mousemove 900 500 click 3
wait_for_window_at 320 140

xdotool key Escape
expect_editor_exit 0
echo "ok: dragging, snapping and centring move the window"
