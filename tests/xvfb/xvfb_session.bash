# Shared by the tests in this directory (sourced, not a test itself): a
# private X server, a demo game, the real editor on it, and pictures of
# what the editor shows. Everything started here is stopped on exit.
#
# Needs VOKRA_BUILD (the build directory) in the environment, and Xvfb,
# xdotool, ImageMagick's import and Pillow for /usr/bin/python3.

set -euo pipefail

: "${VOKRA_BUILD:?VOKRA_BUILD must name the build directory}"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vokra-xvfb.XXXXXX")"
XVFB_PID=""
EDITOR_PID=""
KEEP_WORK=0

fail() {
  echo "FAIL: $*" >&2
  KEEP_WORK=1
  exit 1
}

stop_session() {
  local status=$?
  if [ -n "$EDITOR_PID" ] && kill -0 "$EDITOR_PID" 2>/dev/null; then
    kill "$EDITOR_PID" 2>/dev/null || true
    wait "$EDITOR_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  if [ "$status" != 0 ] || [ "$KEEP_WORK" = 1 ] || [ -n "${VOKRA_KEEP_XVFB:-}" ]; then
    echo "kept for inspection: $WORK" >&2
    if [ -f "$WORK/editor.log" ] && [ -s "$WORK/editor.log" ]; then
      echo "--- editor output:" >&2
      cat "$WORK/editor.log" >&2
    fi
  else
    rm -rf "$WORK"
  fi
}
trap stop_session EXIT

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null ||
  fail "Pillow for /usr/bin/python3 is not installed"
[ -x "$VOKRA_BUILD/vokra-editor" ] || fail "no $VOKRA_BUILD/vokra-editor"

# Polls a command until it succeeds; fails the test after SECONDS.
wait_until() {
  local seconds="$1" what="$2"
  shift 2
  local tries=$((seconds * 10))
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# start_xvfb WIDTHxHEIGHT [SERVER OPTION...]: a server on a display number
# it picks itself, so that parallel runs and a desktop's own display never
# collide.
start_xvfb() {
  local screen="$1"
  shift
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp "$@" \
    3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_until 10 "Xvfb to start" grep -q '[0-9]' "$WORK/display"
  # XVFB_HOST: reach it through the network by that name (the server must
  # then be started to listen there).
  export DISPLAY="${XVFB_HOST:-}:$(tr -dc '0-9' <"$WORK/display")"
  # The editor must use this server, whatever desktop runs the tests.
  export SDL_VIDEODRIVER=x11
  unset WAYLAND_DISPLAY
}

# make_game DIR: the demo game directory.
make_game() {
  "$VOKRA_BUILD/vokra-mkgame" "$1" >/dev/null || fail "vokra-mkgame failed"
}

editor_window() {
  xdotool search --onlyvisible --name '^VOKRA Picture Editor$' 2>/dev/null |
    head -n 1
}
editor_window_shown() { [ -n "$(editor_window)" ]; }
editor_has_keyboard() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WINDOW" ]
}

# start_editor DIR: the editor in the game directory; sets WINDOW once its
# window is shown and has the keyboard, as it takes it when it starts.
start_editor() {
  (cd "$1" && exec "$VOKRA_BUILD/vokra-editor") >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
  wait_for_editor
}

# start_editor_on DIR: the editor started elsewhere, given DIR on its
# command line.
start_editor_on() {  # GAME-DIR [OPTION ...]: the options come first
  (cd / && exec "$VOKRA_BUILD/vokra-editor" "${@:2}" "$1") >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
  wait_for_editor
}

wait_for_editor() {
  wait_until 20 "the editor's window" editor_window_shown
  WINDOW="$(editor_window)"
  wait_until 5 "the editor to take the keyboard" editor_has_keyboard
}

# window_position: "LEFT TOP WIDTH HEIGHT" of the editor's window.
window_position() {
  local X Y WIDTH HEIGHT SCREEN WINDOW_ID
  eval "$(xdotool getwindowgeometry --shell "$WINDOW" |
    sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=\([0-9-]*\)$/\1=\2/p')"
  echo "$X $Y $WIDTH $HEIGHT"
}

# expect_window_at LEFT TOP: the window is there, at its 1280x800.
expect_window_at() {
  local want="$1 $2 1280 800" got
  got="$(window_position)"
  [ "$got" = "$want" ] || fail "window at '$got', expected '$want'"
}

# wait_for_window_at LEFT TOP: the window gets there within a few seconds.
wait_for_window_at() {
  local tries=50
  until [ "$(window_position)" = "$1 $2 1280 800" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] ||
      fail "window at '$(window_position)', expected '$1 $2 1280 800'"
    sleep 0.1
  done
}

# run_headless WIDTHxHEIGHT SCRIPT.vks: the headless editor on the demo
# game runs the script on a screen of that size; its shots go to
# $WORK/shots.
run_headless() {
  mkdir -p "$WORK/shots"
  (cd "$WORK/shots" && timeout 60 "$VOKRA_BUILD/vokra-script" \
    --dir "$WORK/game" --screen "$1" "$2") >"$WORK/script.out" 2>&1 ||
    fail "vokra-script failed: $(cat "$WORK/script.out")"
}

# PITCH MODE's view moved by half a frame at a time and back a little
# (Page Down twice, Page Up), in a headless script (pitch_moves_vks prints
# its lines) and in the real editor (move_pitch_view).
pitch_moves_vks() {
  printf 'key F7\nwait 1200\nkey PageDown\nwait 100\nkey PageDown\nwait 100\n'
  printf 'key PageUp\nwait 1200\n'
}
move_pitch_view() {
  xdotool key F7
  sleep 1.2
  xdotool key Next
  sleep 0.1
  xdotool key Next
  sleep 0.1
  xdotool key Prior
  sleep 1.2
}

# capture_window LEFT TOP OUT.png: the screen's 1280x800 at the window.
capture_window() {
  import -window root -crop "1280x800+$1+$2" +repage "$3" ||
    fail "cannot capture the screen"
}

# expect_scaled_picture HEADLESS.bmp CAPTURE.png WIDTH HEIGHT SCALE LEFT TOP:
# the capture (WIDTH x HEIGHT) is the 320x200 frame enlarged SCALE times
# with no smoothing at (LEFT, TOP), black everywhere else, pixel for pixel.
expect_scaled_picture() {
  /usr/bin/python3 "$VOKRA_SOURCE/tests/xvfb/scaled_picture.py" "$@" "$WORK" ||
    fail "$2 is not $1 at ${5}x"
}

# expect_same_picture HEADLESS.bmp CAPTURE.png: the window's capture is the
# frame four times enlarged.
expect_same_picture() { expect_scaled_picture "$1" "$2" 1280 800 4 0 0; }

# expect_editor_exit CODE: the editor ends by itself with that status.
expect_editor_exit() {
  local tries=100 status=0
  while kill -0 "$EDITOR_PID" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the editor did not end"
    sleep 0.1
  done
  wait "$EDITOR_PID" || status=$?
  EDITOR_PID=""
  [ "$status" = "$1" ] || fail "the editor ended with $status, expected $1"
}
