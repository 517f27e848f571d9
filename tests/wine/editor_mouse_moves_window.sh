#!/usr/bin/env bash
# The mouse moves vokra-editor.exe's borderless window under Wine: a left
# drag (the window captures the mouse) moves it by the pointer's offset, it
# snaps flush to a screen edge it comes within 9 pixels of, and a right
# click centres it again. Esc then ends it with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
wait_for_window_at 320 140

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

xdotool key Escape
expect_editor_exit 0
echo "ok: dragging, snapping and centring move the window"
