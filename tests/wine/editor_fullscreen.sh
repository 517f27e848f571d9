#!/usr/bin/env bash
# Alt+Enter takes vokra-editor.exe under Wine to full screen without
# changing the display mode: on a 1600x1200 screen its window covers the
# monitor and shows the frame five times enlarged (1600/320 = 5 beats
# 1200/200 = 6), centred with 100 black rows above and below, pixel for
# pixel what the headless run shows in full screen (drawn there from a back
# surface whose rows are not 320 bytes apart). A picture with other colours
# chosen there appears in its own colours. Alt+Enter again puts the window
# back where it was, at its size, showing the same frame four times
# enlarged, and Esc then ends the editor with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

start_xvfb 1600x1200
make_game "$WORK/game"
mkdir -p "$WORK/shots"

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
(cd "$WORK/shots" && headless "$WORK/game" "$WORK/keys.vks" --screen 1600x1200)
# The comparisons below would prove little if these were all one picture.
cmp -s "$WORK/shots/full.bmp" "$WORK/shots/next.bmp" &&
  fail "Space changes nothing in the headless full screen"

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

xdotool key Escape
expect_editor_exit 0
echo "ok: full screen shows the frame at the integer fit and gives the window back"
