#!/usr/bin/env bash
# The system keys of vokra-editor.exe under Wine reach the core: F10 (a
# system key) switches to the test mode, Alt pressed and let go alone
# leaves the keys after it to the core (F5 then switches to the sprite
# mode), and Alt+F4 is the core's close, which with nothing unsaved ends
# the editor with 0 (with a change unsaved it would ask first, as Esc
# does).
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
cat >"$WORK/keys.vks" <<'VKS'
wait 1200
shot start.bmp
key F10
wait 1200
shot test.bmp
key Alt
key F5
wait 1200
shot sprites.bmp
key Alt+F4
VKS
run_headless 1920x1080 "$WORK/keys.vks"
expect_different start test sprites

start_editor "$WORK/game"
wait_for_window_at 320 140
expect_window_shows "$WORK/shots/start.bmp" start
xdotool key F10
expect_window_shows "$WORK/shots/test.bmp" test
xdotool key alt
sleep 0.3
xdotool key F5
expect_window_shows "$WORK/shots/sprites.bmp" sprites
xdotool key alt+F4
expect_editor_exit 0
echo "ok: F10, Alt and Alt+F4 reach the core"
