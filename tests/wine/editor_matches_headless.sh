#!/usr/bin/env bash
# vokra-editor.exe under Wine shows, pixel for pixel, what the headless run
# of the same keys shows, four times enlarged through its 8-bit DIB: at
# start-up, after keys that change mode, sprite, zoom and the help overlay,
# and after a change to the picture mode, whose pictures bring palettes of
# their own. Esc then ends it with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
mkdir -p "$WORK/shots"

# The waits let the mode's name (shown for 700 ms) go.
cat >"$WORK/keys.vks" <<'VKS'
wait 1200
shot start.bmp
key F5
key Space
key Space
key Add
key F1
wait 1200
shot sprites.bmp
key F1
key F6
key Space
wait 1200
shot picture.bmp
key Esc
VKS
(cd "$WORK/shots" && headless "$WORK/game" "$WORK/keys.vks" --screen 1920x1080)
# Otherwise the comparisons would not show that the keys arrived.
for pair in "start sprites" "sprites picture" "start picture"; do
  read -r a b <<<"$pair"
  cmp -s "$WORK/shots/$a.bmp" "$WORK/shots/$b.bmp" &&
    fail "the headless $a and $b frames are the same"
done

start_editor "$WORK/game"
# Centred on the 1920x1080 screen.
wait_for_window_at 320 140
expect_window_shows "$WORK/shots/start.bmp" start

xdotool key F5 space space KP_Add F1
expect_window_shows "$WORK/shots/sprites.bmp" sprites

xdotool key F1 F6 space
expect_window_shows "$WORK/shots/picture.bmp" picture

xdotool key Escape
expect_editor_exit 0
echo "ok: the Windows editor's frames match the headless ones"
