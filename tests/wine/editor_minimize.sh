#!/usr/bin/env bash
# Minimising vokra-editor.exe under Wine, as the system sees the window:
# Win+S (the hot key it registers) minimises it and Win+S again gives it
# back; Ctrl+double-click minimises it, and in full screen leaves the full
# screen first, the window going back to its place and size. Each time it
# is given back it shows its frame again, pixel for pixel the headless one.
# Esc then ends it with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
build_probe

cat >"$WORK/keys.vks" <<'VKS'
key F5
wait 1200
shot sprites.bmp
mouse ctrl-dblclick 600 400
restore
wait 1200
shot restored.bmp
key Alt+Enter
mouse ctrl-dblclick 800 600
window
restore
wait 1200
shot full-restored.bmp
key Esc
VKS
run_headless 1920x1080 "$WORK/keys.vks"
grep -q '^window 320 140 1280 800 minimized$' "$WORK/script.out" ||
  fail "the headless run did not minimise from full screen: $(cat "$WORK/script.out")"

# The probe says "SHOWN ACTIVE"; a state of one word is SHOWN alone.
state_is() {
  local state
  state="$(probe state)"
  [ "$state" = "$1" ] || [ "$(window_state)" = "$1" ]
}
wait_for_state() { wait_until 60 "the window to be $1" state_is "$1"; }

# ctrl_double_click X Y, in screen coordinates: the window is minimised.
# Ctrl is held until then, as the editor reads it when it handles the
# double click.
ctrl_double_click() {
  sleep 0.6  # no double click with a click before
  xdotool mousemove "$1" "$2" keydown ctrl click --repeat 2 --delay 100 1
  wait_for_state minimized
  xdotool keyup ctrl
}

# restore_window: as the taskbar would, then the keyboard back to it.
restore_window() {
  probe restore
  wait_for_state "normal active"
  xdotool windowfocus "$WINDOW"
}

start_editor "$WORK/game"
wait_for_window_at 320 140
wait_for_state "normal active"
xdotool key F5
expect_window_shows "$WORK/shots/sprites.bmp" sprites

xdotool key super+s
wait_for_state minimized
xdotool key super+s
# Given back by the editor itself, with the keyboard.
wait_for_state "normal active"
expect_window_shows "$WORK/shots/sprites.bmp" hot-key

ctrl_double_click 920 540
restore_window
expect_window_shows "$WORK/shots/restored.bmp" restored

xdotool key alt+Return
wait_for_geometry "0 0 1920 1080"
ctrl_double_click 960 540
wait_for_window_at 320 140
restore_window
expect_window_shows "$WORK/shots/full-restored.bmp" full-restored

xdotool key Escape
expect_editor_exit 0
echo "ok: the hot key and Ctrl+double-click minimise, and the frame comes back"
