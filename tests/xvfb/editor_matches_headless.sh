#!/usr/bin/env bash
# The real editor on an X server shows, pixel for pixel, what the headless
# run of the same keys shows, four times enlarged: at start-up (the first
# frame must appear without a compositor), after keys that change mode,
# sprite, zoom and the help overlay, and after PITCH MODE's view has moved.
# Esc then ends it with status 0.
# XVFB_OPTIONS: more options for the server; XVFB_NO_SHARED_MEMORY=1: the
# editor cannot share memory with it (editor_without_shared_memory.sh,
# editor_over_the_network.sh).
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.bash"

# shellcheck disable=SC2086
start_xvfb 1920x1080 ${XVFB_OPTIONS:-}
make_game "$WORK/game"

# Long enough for the mode name shown at start and on F5 (700 ms) to go.
settle=1.2
cat >"$WORK/keys.vks" <<VKS
wait 1200
shot start.bmp
key F5
key Space
key Space
key Add
key F1
wait 1200
shot keys.bmp
key F1
$(pitch_moves_vks)
shot pitch.bmp
key Esc
VKS
run_headless 1920x1080 "$WORK/keys.vks"
# Otherwise the second comparison would not show that the keys arrived.
cmp -s "$WORK/shots/start.bmp" "$WORK/shots/keys.bmp" &&
  fail "the keys change nothing in the headless run"

start_editor "$WORK/game"
# Centred on the 1920x1080 screen.
expect_window_at 320 140
sleep "$settle"
capture_window 320 140 "$WORK/start.png"
expect_same_picture "$WORK/shots/start.bmp" "$WORK/start.png"

# The window's picture: where the server can share memory with the
# editor, a segment the editor made, of the window's 1280x800 32-bit
# pixels, that only its user can read; where it cannot, none.
segments="$(awk -v pid="$EDITOR_PID" '$5 == pid && $4 == 1280 * 800 * 4 {
  print $3 }' /proc/sysvipc/shm)"
if [ -n "${XVFB_NO_SHARED_MEMORY:-}" ]; then
  case "${XVFB_OPTIONS:-}" in
  *"-extension MIT-SHM"*)
    xdpyinfo -queryExtensions | grep -qw MIT-SHM &&
      fail "the server shares memory although asked not to"
    ;;
  esac
  # (SDL's own window surface may still share memory with a server on this
  # machine reached through the network, in a segment of its own.)
  case "$segments" in
  *600*) fail "a shared picture where none can be: $segments" ;;
  esac
else
  [ "$(wc -w <<<"$segments")" = 1 ] ||
    fail "not one shared picture of the window: '$segments'"
  case "$segments" in
  *600) ;;
  *) fail "the shared picture has the permissions $segments" ;;
  esac
fi

xdotool key F5 space space KP_Add F1
sleep "$settle"
capture_window 320 140 "$WORK/keys.png"
expect_same_picture "$WORK/shots/keys.bmp" "$WORK/keys.png"

# PITCH MODE's view moved by half a frame at a time: the window's picture
# moved within it, and the rest drawn.
xdotool key F1
move_pitch_view
capture_window 320 140 "$WORK/pitch.png"
expect_same_picture "$WORK/shots/pitch.bmp" "$WORK/pitch.png"

xdotool key Escape
expect_editor_exit 0
echo "ok: the editor's frames match the headless ones${XVFB_OPTIONS:+ (server options: $XVFB_OPTIONS)}"
