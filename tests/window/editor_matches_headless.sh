#!/usr/bin/env bash
# The real editor shows, pixel for pixel, what the headless run of the same
# keys shows, four times enlarged (the SDL editor through its picture for
# the X server, the Windows one through its 8-bit DIB): at start-up (the
# first frame must appear without a compositor), after keys that change
# mode, sprite, zoom and the help overlay, after a change to the picture
# mode, whose pictures bring palettes of their own, and after PITCH MODE's
# view has moved. Esc then ends it with status 0.
# XVFB_OPTIONS: more options for the server; XVFB_NO_SHARED_MEMORY=1: the
# SDL editor cannot share memory with it (editor_without_shared_memory.sh,
# editor_over_the_network.sh).
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

# shellcheck disable=SC2086
start_xvfb 1920x1080 ${XVFB_OPTIONS:-}
make_game "$WORK/game"

# The waits let the mode's name (shown for 700 ms) go.
cat >"$WORK/keys.vks" <<VKS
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
$(pitch_moves_vks)
shot pitch.bmp
key Esc
VKS
run_headless 1920x1080 "$WORK/keys.vks"
expect_different start sprites picture pitch
expect_different start picture

start_editor "$WORK/game"
# Centred on the 1920x1080 screen.
wait_for_window_at 320 140
expect_window_shows "$WORK/shots/start.bmp" start

# The window's picture on X: where the server can share memory with the
# SDL editor, a segment the editor made, of the window's 1280x800 32-bit
# pixels, that only its user can read; where it cannot, none.
if [ "$SYSTEM" = xvfb ]; then
  segments="$(awk -v pid="$EDITOR_PID" '$5 == pid && $4 == 1280 * 800 * 4 {
    print $3 }' /proc/sysvipc/shm)"
  if [ -n "${XVFB_NO_SHARED_MEMORY:-}" ]; then
    case "${XVFB_OPTIONS:-}" in
    *"-extension MIT-SHM"*)
      xdpyinfo -queryExtensions | grep -qw MIT-SHM &&
        fail "the server shares memory although asked not to"
      ;;
    esac
    # (SDL's own window surface may still share memory with a server on
    # this machine reached through the network, in a segment of its own.)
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
fi

xdotool key F5 space space KP_Add F1
expect_window_shows "$WORK/shots/sprites.bmp" sprites

xdotool key F1 F6 space
expect_window_shows "$WORK/shots/picture.bmp" picture

# PITCH MODE's view moved by half a frame at a time: the window's picture
# moved within it, and the rest drawn.
move_pitch_view
expect_window_shows "$WORK/shots/pitch.bmp" pitch

xdotool key Escape
expect_editor_exit 0
echo "ok: the $SYSTEM editor's frames match the headless ones${XVFB_OPTIONS:+ (server options: $XVFB_OPTIONS)}"
