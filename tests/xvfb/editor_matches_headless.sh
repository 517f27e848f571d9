#!/usr/bin/env bash
# The real editor on an X server shows, pixel for pixel, what the headless
# run of the same keys shows, four times enlarged: at start-up (the first
# frame must appear without a compositor) and after keys that change mode,
# sprite, zoom and the help overlay. Esc then ends it with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
mkdir -p "$WORK/shots"

# Long enough for the mode name shown at start and on F5 (700 ms) to go.
settle=1.2
cat >"$WORK/keys.vks" <<'VKS'
wait 1200
shot start.bmp
key F5
key Space
key Space
key Add
key F1
wait 1200
shot keys.bmp
key Esc
VKS
(cd "$WORK/shots" && timeout 60 "$VOKRA_BUILD/vokra-script" --dir "$WORK/game" \
  --screen 1920x1080 "$WORK/keys.vks") >"$WORK/script.out" 2>&1 ||
  fail "vokra-script failed: $(cat "$WORK/script.out")"
# Otherwise the second comparison would not show that the keys arrived.
cmp -s "$WORK/shots/start.bmp" "$WORK/shots/keys.bmp" &&
  fail "the keys change nothing in the headless run"

start_editor "$WORK/game"
# Centred on the 1920x1080 screen.
expect_window_at 320 140
sleep "$settle"
capture_window 320 140 "$WORK/start.png"
expect_same_picture "$WORK/shots/start.bmp" "$WORK/start.png"

xdotool key F5 space space KP_Add F1
sleep "$settle"
capture_window 320 140 "$WORK/keys.png"
expect_same_picture "$WORK/shots/keys.bmp" "$WORK/keys.png"

xdotool key Escape
expect_editor_exit 0
echo "ok: the editor's frames match the headless ones"
