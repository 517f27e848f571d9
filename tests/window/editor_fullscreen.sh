#!/usr/bin/env bash
# Alt+Enter takes the real editor to full screen without changing the
# display mode, with no window manager to help: on a 1600x1200 screen its
# window covers the whole screen and shows the frame five times enlarged
# (1600/320 = 5 beats 1200/200 = 6), centred with 100 black rows above and
# below, pixel for pixel what the headless run shows in full screen (drawn
# by the Windows editor from a back surface whose rows are not 320 bytes
# apart). A picture with other colours chosen there appears in its own
# colours. Alt+Enter again puts the window back where it was, at its size,
# showing the same frame four times enlarged. On X, Ctrl+double-click in
# full screen gives the window back too (under Wine it minimises the
# window as well: editor_minimize.sh). Esc then ends the editor with
# status 0.
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

start_xvfb 1600x1200
make_game "$WORK/game"

# PICTURE MODE: its first picture fills the frame to every edge, so a
# wrong scale or place cannot hide in black borders; Space shows the next
# picture, with a palette of its own. The wait lets the mode's name go.
cat >"$WORK/keys.vks" <<'VKS'
key F6
wait 1200
shot window.bmp
key Alt+Enter
shot full.bmp
key Space
shot next.bmp
key Alt+Enter
shot back.bmp
key Esc
VKS
run_headless 1600x1200 "$WORK/keys.vks"
# The comparisons below would prove little if these were all one picture.
expect_different full next

# expect_full_screen HEADLESS.bmp NAME: the whole 1600x1200 screen is the
# frame enlarged five times at (0, 100), black everywhere else.
expect_full_screen() {
  expect_screen_shows "$1" "$2" 1600x1200+0+0 5 0 100
}

start_editor "$WORK/game"
# Centred on the 1600x1200 screen.
wait_for_window_at 160 200
xdotool key F6
expect_window_shows "$WORK/shots/window.bmp" window

xdotool key alt+Return
wait_for_geometry "0 0 1600 1200"
expect_full_screen "$WORK/shots/full.bmp" full

xdotool key space
expect_full_screen "$WORK/shots/next.bmp" next

xdotool key alt+Return
wait_for_window_at 160 200
expect_window_shows "$WORK/shots/back.bmp" back

if [ "$SYSTEM" = xvfb ]; then
  # Ctrl+double-click leaves full screen without the core putting the
  # window back itself; the minimising that follows needs a window manager,
  # which this server does not have, so the window stays in view. The
  # pause keeps the double click apart from the clicks before; Ctrl is
  # held until the window is back, as the editor reads it when it handles
  # the double click.
  xdotool key alt+Return
  wait_for_geometry "0 0 1600 1200"
  expect_full_screen "$WORK/shots/next.bmp" full-again
  sleep 0.6
  xdotool mousemove 800 600 keydown ctrl click --repeat 2 --delay 100 1
  wait_for_window_at 160 200
  xdotool keyup ctrl
fi

xdotool key Escape
expect_editor_exit 0
echo "ok: full screen shows the frame at the integer fit and gives the window back"
