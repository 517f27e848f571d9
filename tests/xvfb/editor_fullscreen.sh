#!/usr/bin/env bash
# Alt+Enter takes the real editor to the desktop's full screen, with no
# window manager to help: on a 1600x1200 screen its window covers the whole
# screen and shows the frame five times enlarged (1600/320 = 5 beats
# 1200/200 = 6), centred with 100 black rows above and below, pixel for
# pixel what the headless run shows in full screen. A picture with other
# colours chosen there appears in its own colours. Alt+Enter again puts the
# window back where it was, at its size, showing the same frame four times
# enlarged; Ctrl+double-click in full screen gives the window back too, and
# Esc then ends the editor with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.bash"

start_xvfb 1600x1200
make_game "$WORK/game"

# PICTURE MODE: its first picture fills the frame to every edge, so a
# wrong scale or place cannot hide in black borders; Space shows the next
# picture, with a palette of its own. The wait lets the mode's name go.
settle=1.2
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
cmp -s "$WORK/shots/full.bmp" "$WORK/shots/next.bmp" &&
  fail "Space changes nothing in the headless full screen"

# expect_full_screen HEADLESS.bmp CAPTURE.png: the whole 1600x1200 screen
# is the frame enlarged five times at (0, 100), black everywhere else.
expect_full_screen() { expect_scaled_picture "$1" "$2" 1600 1200 5 0 100; }

# wait_for_geometry "LEFT TOP WIDTH HEIGHT": the window gets there.
wait_for_geometry() {
  local tries=50
  until [ "$(window_position)" = "$1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] ||
      fail "window at '$(window_position)', expected '$1'"
    sleep 0.1
  done
}

capture_screen() {
  import -window root "$1" || fail "cannot capture the screen"
}

start_editor "$WORK/game"
# Centred on the 1600x1200 screen.
expect_window_at 160 200
xdotool key F6
sleep "$settle"
capture_window 160 200 "$WORK/window.png"
expect_same_picture "$WORK/shots/window.bmp" "$WORK/window.png"

xdotool key alt+Return
wait_for_geometry "0 0 1600 1200"
sleep 0.5
capture_screen "$WORK/full.png"
expect_full_screen "$WORK/shots/full.bmp" "$WORK/full.png"

xdotool key space
sleep 0.5
capture_screen "$WORK/next.png"
expect_full_screen "$WORK/shots/next.bmp" "$WORK/next.png"

xdotool key alt+Return
wait_for_window_at 160 200
sleep 0.5
capture_window 160 200 "$WORK/back.png"
expect_same_picture "$WORK/shots/back.bmp" "$WORK/back.png"

# Ctrl+double-click leaves full screen without the core putting the window
# back itself; the minimising that follows needs a window manager, which
# this server does not have, so the window stays in view.
xdotool key alt+Return
wait_for_geometry "0 0 1600 1200"
sleep 0.6
xdotool mousemove 800 600 keydown ctrl click --repeat 2 --delay 100 1 keyup ctrl
wait_for_window_at 160 200

xdotool key Escape
expect_editor_exit 0
echo "ok: full screen shows the frame at the integer fit and gives the window back"
