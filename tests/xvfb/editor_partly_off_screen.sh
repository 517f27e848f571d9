#!/usr/bin/env bash
# On a screen smaller than the window, the part of the window on the screen
# shows, pixel for pixel, what the headless run shows there, also after
# PITCH MODE's view has moved: the server has no picture of what lies past
# the screen's edge to move into view.
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

start_xvfb 1280x720
make_game "$WORK/game"
{
  pitch_moves_vks
  printf 'shot pitch.bmp\nkey Esc\n'
} >"$WORK/keys.vks"
run_headless 1280x720 "$WORK/keys.vks"

start_editor "$WORK/game"
read -r left top width height <<<"$(window_geometry)"
[ "$width" = 1280 ] && [ "$height" = 800 ] ||
  fail "window of ${width}x$height, expected 1280x800"
# The part of the window on the 1280x720 screen.
x0=$((left > 0 ? left : 0))
y0=$((top > 0 ? top : 0))
x1=$((left + width < 1280 ? left + width : 1280))
y1=$((top + height < 720 ? top + height : 720))
[ "$((y1 - y0))" -lt 800 ] || fail "the window fits the screen: $left $top"

move_pitch_view
expect_screen_shows "$WORK/shots/pitch.bmp" pitch \
  "$((x1 - x0))x$((y1 - y0))+$x0+$y0" 4 "$((left - x0))" "$((top - y0))"

xdotool key Escape
expect_editor_exit 0
echo "ok: the window's part on the screen matches the headless frame"
