# Shared by the window tests (sourced, not a test itself): a private X
# server, a demo game, the real editor on it, and pictures of what the
# editor shows. VOKRA_WINDOW_SYSTEM says which editor: "xvfb" for the SDL
# build's vokra-editor, "wine" for the Windows build's vokra-editor.exe
# under Wine, in a Wine prefix of the test's own. Everything started here is
# stopped on exit.
#
# Needs in the environment VOKRA_BUILD (the Linux build, with vokra-mkgame
# and vokra-script, which give the expected frames and files) and
# VOKRA_SOURCE; for wine VOKRA_WIN_BUILD too (the Windows build). Needs
# Xvfb, xdpyinfo, xdotool, xev, xwininfo, ImageMagick's import and Pillow
# for /usr/bin/python3, and wine for wine.
#
# Nothing is judged by the clock: what the editor did is read from
# what it shows and from the events its window got, each looked for until
# a deadline far beyond what an idle machine needs, so that a busy machine
# only makes a test slower.

set -euo pipefail

: "${VOKRA_BUILD:?VOKRA_BUILD must name the Linux build directory}"
: "${VOKRA_SOURCE:?VOKRA_SOURCE must name the source directory}"
SYSTEM="${VOKRA_WINDOW_SYSTEM:?VOKRA_WINDOW_SYSTEM must be xvfb or wine}"
case "$SYSTEM" in
xvfb | wine) ;;
*) echo "FAIL: VOKRA_WINDOW_SYSTEM is '$SYSTEM', not xvfb or wine" >&2 && exit 1 ;;
esac
WINDOW_TESTS="$VOKRA_SOURCE/tests/window"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vokra-$SYSTEM.XXXXXX")"
XVFB_PID=""
EDITOR_PID=""
XEV_PID=""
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
  if [ -n "$XEV_PID" ]; then kill "$XEV_PID" 2>/dev/null || true; fi
  # The wine server of this test's own prefix, and what it still runs.
  if [ -d "$WORK/prefix" ]; then
    WINEPREFIX="$WORK/prefix" timeout 10 wineserver -k 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK/prefix"
  if [ "$status" != 0 ] || [ "$KEEP_WORK" = 1 ] || [ -n "${VOKRA_KEEP_WINDOW:-}" ]; then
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

for tool in Xvfb xdpyinfo xdotool xev xwininfo import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null ||
  fail "Pillow for /usr/bin/python3 is not installed"
for program in vokra-mkgame vokra-script; do
  [ -x "$VOKRA_BUILD/$program" ] || fail "no $VOKRA_BUILD/$program"
done
if [ "$SYSTEM" = xvfb ]; then
  [ -x "$VOKRA_BUILD/vokra-editor" ] || fail "no $VOKRA_BUILD/vokra-editor"
  EDITOR=("$VOKRA_BUILD/vokra-editor")
else
  : "${VOKRA_WIN_BUILD:?VOKRA_WIN_BUILD must name the Windows build directory}"
  VOKRA_WIN_BUILD="$(cd "$VOKRA_WIN_BUILD" && pwd)"
  source "$VOKRA_SOURCE/tests/wine/wine_env.bash"
  for tool in wine wineserver wineboot; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
  [ -f "$VOKRA_WIN_BUILD/vokra-editor.exe" ] ||
    fail "no $VOKRA_WIN_BUILD/vokra-editor.exe"
  EDITOR=(wine "$VOKRA_WIN_BUILD/vokra-editor.exe")
fi

# Polls a command until it succeeds; fails the test after about SECONDS.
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

# A prefix of the build directory is made once for the window tests (its
# first start takes a while) and never run in: each test runs in a linked
# copy of it, so that it has a wine server of its own (the editor's
# single-instance lock and the desktop's X server are the server's, and
# tests running side by side must not share them), and no copy is taken
# while a program of another test is writing the prefix's registry.
prepare_prefix() {
  local template="$VOKRA_WIN_BUILD/wineprefix-window"
  if [ ! -f "$template/made" ]; then
    (exec 9>"$VOKRA_WIN_BUILD/wineprefix-window.lock" && flock 9 &&
      if [ ! -f "$template/made" ]; then
        rm -rf "$template" &&
          DISPLAY= WINEPREFIX="$template" timeout 600 wineboot -i &&
          WINEPREFIX="$template" timeout 120 wineserver -w &&
          touch "$template/made"
      fi) >"$WORK/wineboot.log" 2>&1 || fail "cannot create the Wine prefix"
  fi
  # Through "/.", so that a prefix reached by a symbolic link is copied, not
  # the link.
  mkdir "$WORK/prefix"
  cp -al "$template/." "$WORK/prefix/" 2>/dev/null ||
    { rm -rf "$WORK/prefix" && mkdir "$WORK/prefix" &&
      cp -a "$template/." "$WORK/prefix/"; } ||
    fail "cannot copy the Wine prefix"
  export WINEPREFIX="$WORK/prefix"
}
if [ "$SYSTEM" = wine ]; then prepare_prefix; fi

# start_xvfb WIDTHxHEIGHT [SERVER OPTION...]: a server of our own. Its
# display number is drawn at random from a wide range rather than taken as
# the lowest free one (-displayfd): a server that is just ending removes
# its socket by name, and would take it from a new server that got its
# number a moment before. A number in use is passed over, and one another
# server takes meanwhile makes ours end, and another number is drawn.
start_xvfb() {
  local screen="$1" number tries=30
  shift
  # XVFB_HOST: reach it through the network by that name (the server must
  # then be started to listen there).
  while :; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "cannot start Xvfb"
    number=$((100 + RANDOM % 800))
    [ ! -e "/tmp/.X$number-lock" ] || continue
    Xvfb ":$number" -screen 0 "${screen}x24" -nolisten tcp "$@" \
      >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY="${XVFB_HOST:-}:$number"
    xvfb_answers() {
      ! kill -0 "$XVFB_PID" 2>/dev/null || xdpyinfo >/dev/null 2>&1
    }
    wait_until 30 "Xvfb to start" xvfb_answers
    kill -0 "$XVFB_PID" 2>/dev/null && break
    wait "$XVFB_PID" 2>/dev/null || true
  done
  # The editor must use this server, whatever desktop runs the tests.
  export SDL_VIDEODRIVER=x11
  unset WAYLAND_DISPLAY
}

# make_game DIR: the demo game directory.
make_game() {
  "$VOKRA_BUILD/vokra-mkgame" "$1" >/dev/null || fail "vokra-mkgame failed"
}

# headless DIR SCRIPT [OPTIONS...]: the same keys through vokra-script in
# DIR, its shots written to the current directory.
headless() {
  local dir="$1" script="$2"
  shift 2
  timeout 120 "$VOKRA_BUILD/vokra-script" --dir "$dir" "$@" "$script" \
    >"$WORK/script.out" 2>&1 ||
    fail "vokra-script failed: $(cat "$WORK/script.out")"
}

# run_headless WIDTHxHEIGHT SCRIPT.vks: the headless editor on the demo
# game $WORK/game runs the script on a screen of that size; its shots go to
# $WORK/shots.
run_headless() {
  mkdir -p "$WORK/shots"
  (cd "$WORK/shots" && headless "$WORK/game" "$2" --screen "$1")
}

# expect_different SHOT... : each of the headless shots (names in
# $WORK/shots, without .bmp) is another picture than the one before it;
# otherwise comparing the window with them would not show that the keys
# between them arrived.
expect_different() {
  while [ $# -ge 2 ]; do
    cmp -s "$WORK/shots/$1.bmp" "$WORK/shots/$2.bmp" &&
      fail "the headless $1 and $2 frames are the same"
    shift
  done
  return 0
}

# windows_titled TITLE: the X windows with that name, one a line.
windows_titled() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}
editor_window() { windows_titled 'VOKRA Picture Editor' | head -n 1; }
editor_window_shown() { [ -n "$(editor_window)" ]; }
editor_shown_or_ended() {
  editor_window_shown || ! kill -0 "$EDITOR_PID" 2>/dev/null
}
editor_has_keyboard() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WINDOW" ]
}

# start_editor DIR [OPTION...]: the editor started in DIR; sets WINDOW once
# its window is shown and has the keyboard. The SDL editor takes the
# keyboard itself when it starts; under Wine, with no window manager,
# nothing would give it, so the test does.
# On a busy machine the SDL editor has now and then been refused its
# connection to a server that answers everyone else ("no display"); it is
# started again then, twice at the most.
start_editor() {
  local starts=0
  if [ "$SYSTEM" = wine ]; then wait_for_wine_desktop; fi
  while :; do
    (cd "$1" && exec "${EDITOR[@]}" "${@:2}") >"$WORK/editor.log" 2>&1 &
    EDITOR_PID=$!
    wait_until 120 "the editor's window" editor_shown_or_ended
    editor_window_shown && break
    starts=$((starts + 1))
    if [ "$SYSTEM" = xvfb ] && [ "$starts" -lt 3 ] &&
      grep -q '^vokra-editor: no display: ' "$WORK/editor.log"; then
      echo "the editor found no display; started again" >&2
      continue
    fi
    fail "the editor ended before it showed its window"
  done
  WINDOW="$(editor_window)"
  if [ "$SYSTEM" = wine ]; then
    xdotool windowfocus "$WINDOW" 2>/dev/null || fail "cannot focus the window"
  else
    wait_until 30 "the editor to take the keyboard" editor_has_keyboard
  fi
}

# expect_second_editor_ends DIR: a second editor started in DIR meanwhile
# ends by itself with status 0 and shows no window of its own, while the
# first goes on (the single-instance lock).
expect_second_editor_ends() {
  local status=0 windows
  (cd "$1" && exec timeout 120 "${EDITOR[@]}") >"$WORK/second.log" 2>&1 ||
    status=$?
  [ "$status" = 0 ] || fail "the second editor ended with $status"
  windows="$(windows_titled 'VOKRA Picture Editor' | wc -l)"
  [ "$windows" = 1 ] || fail "$windows editor windows, expected 1"
  kill -0 "$EDITOR_PID" 2>/dev/null || fail "the first editor has gone"
}

# watch_keys: from now on the key events of the editor's window, as the X
# server stamped them, go to $WORK/keys.log (through xev, which the server
# lets listen beside the editor); returns once xev is listening.
watch_keys() {
  xev -id "$WINDOW" -event keyboard >"$WORK/keys.log" 2>&1 &
  XEV_PID=$!
  # A lone Shift, which the editor ignores, shows that xev hears the keys.
  xev_heard_shift() { grep -q 'keysym 0xffe1, Shift_L' "$WORK/keys.log"; }
  local tries=100
  until xev_heard_shift; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "xev hears no keys of the editor's window"
    xdotool key Shift_L
    sleep 0.3
  done
}

# key_events KEYSYM: "press TIME" and "release TIME" lines, in order, of the
# key events of that key in $WORK/keys.log (TIME in the server's
# milliseconds).
key_events() {
  awk -v key="$1" '
    /^KeyPress event/ { kind = "press" }
    /^KeyRelease event/ { kind = "release" }
    /time [0-9]+,/ { match($0, /time [0-9]+/); time = substr($0, RSTART + 5, RLENGTH - 5) }
    /keysym 0x[0-9a-f]+, / && kind != "" {
      if (index($0, ", " key "),") > 0) print kind, time
      kind = ""
    }' "$WORK/keys.log"
}

# window_geometry: "LEFT TOP WIDTH HEIGHT" of the editor's window.
window_geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW_ID
  eval "$(xdotool getwindowgeometry --shell "$WINDOW" |
    sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=\([0-9-]*\)$/\1=\2/p')"
  echo "$X $Y $WIDTH $HEIGHT"
}

# wait_for_geometry "LEFT TOP WIDTH HEIGHT": the window gets there.
wait_for_geometry() {
  local tries=300
  until [ "$(window_geometry)" = "$1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] ||
      fail "window at '$(window_geometry)', expected '$1'"
    sleep 0.1
  done
}
# wait_for_window_at LEFT TOP: there, at its 1280x800.
wait_for_window_at() { wait_for_geometry "$1 $2 1280 800"; }

# capture WIDTHxHEIGHT+LEFT+TOP OUT.png: that part of the screen.
capture() {
  import -window root -crop "$1" +repage "$2" || fail "cannot capture the screen"
}

# same_scaled_picture HEADLESS.bmp CAPTURE.png WIDTH HEIGHT SCALE LEFT TOP:
# whether the capture (WIDTH x HEIGHT) is the 320x200 frame enlarged SCALE
# times with no smoothing at (LEFT, TOP), black everywhere else, pixel for
# pixel. When not, says where they differ and keeps pictures of it.
same_scaled_picture() {
  /usr/bin/python3 "$WINDOW_TESTS/scaled_picture.py" "$@" "$WORK"
}

# expect_screen_shows HEADLESS.bmp NAME AREA SCALE LEFT TOP: the part AREA
# (WIDTHxHEIGHT+X+Y) of the screen shows the frame enlarged SCALE times at
# (LEFT, TOP) of it, on black. Drawing lags the keys by a moment (more on a
# busy machine), so a mismatch is looked at again until a deadline before
# it counts.
expect_screen_shows() {
  local shot="$1" name="$2" area="$3" size tries=120
  shift 3
  size="${area%%+*}"
  while :; do
    capture "$area" "$WORK/$name.png"
    same_scaled_picture "$shot" "$WORK/$name.png" "${size%x*}" "${size#*x}" \
      "$@" 2>/dev/null && return 0
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || break
    sleep 0.25
  done
  same_scaled_picture "$shot" "$WORK/$name.png" "${size%x*}" "${size#*x}" "$@" ||
    fail "$name.png is not $shot at ${1}x"
}

# expect_window_shows HEADLESS.bmp NAME: the window shows the frame four
# times enlarged, filling it.
expect_window_shows() {
  local left top rest
  read -r left top rest <<<"$(window_geometry)"
  expect_screen_shows "$1" "$2" "1280x800+$left+$top" 4 0 0
}

# expect_editor_exit CODE: the editor ends by itself with that status.
expect_editor_exit() {
  local tries=1200 status=0
  while kill -0 "$EDITOR_PID" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the editor did not end"
    sleep 0.1
  done
  wait "$EDITOR_PID" || status=$?
  EDITOR_PID=""
  [ "$status" = "$1" ] || fail "the editor ended with $status, expected $1"
}

# answer TITLE KEY: the box of that title, once shown, answered with a key.
answer() {
  titled_shown() { [ -n "$(windows_titled "$1")" ]; }
  wait_until 120 "the box \"$1\"" titled_shown "$1"
  sleep 0.3
  xdotool windowfocus "$(windows_titled "$1" | head -n 1)" 2>/dev/null ||
    fail "cannot focus the box \"$1\""
  xdotool key "$2"
}

# boxes_said LOG TEXT...: each text in the message boxes whose texts Wine
# traced into LOG (a program run with WINEDEBUG=+msgbox), in this order.
# Wine cuts a long text short in its trace: a text wanted where one was
# cut matches as far as it goes.
boxes_said() {
  /usr/bin/python3 - "$@" <<'PY' || fail "the boxes did not say it"
import re, sys
whole, cuts = "", []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.search(r'MSGBOX_OnInit L"(.*)"(\.\.\.)?\s*$', line)
    if m:
        # As Wine's trace writes a wide string: \\, \n and the like, and
        # a letter past ASCII as four hex digits.
        whole += "\n--\n" + re.sub(
            r'\\(\\|[0-9a-fA-F]{4}|.)',
            lambda e: {"n": "\n", "r": "\r", "t": "\t"}.get(
                e.group(1), chr(int(e.group(1), 16))
                if len(e.group(1)) == 4 else e.group(1)),
            m.group(1))
        if m.group(2):
            cuts.append(len(whole))
at = 0
for want in sys.argv[2:]:
    found = whole.find(want, at)
    end = found + len(want)
    if found < 0:
        # Its start at the end of a text cut short.
        found, end = next(((c - k, c) for c in cuts
                           for k in range(len(want), 7, -1)
                           if c - k >= at and whole[c - k:c] == want[:k]),
                          (-1, -1))
    if found < 0:
        sys.exit(f"FAIL: {want!r} not in the boxes (after {at}):\n{whole}")
    at = end
PY
}

# box_line TITLE: the X window of a box of that title as xwininfo lists it
# (id, title, geometry), or nothing while there is none.
box_line() { xwininfo -root -tree | grep "\"$1\": (" | head -n 1; }
box_shown() { [ -n "$(box_line "$1")" ]; }

# PITCH MODE's view moved by half a frame at a time and back a little
# (Page Down twice, Page Up), in a headless script (pitch_moves_vks prints
# its lines) and in the real editor (move_pitch_view). The real editor's
# keys are spaced like the script's, so that each move is drawn on its own
# on an idle machine; the frame it ends on is the same however they come.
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
}

# A Windows helper for what X cannot do: it posts a window message to the
# editor's window, or tells or changes the window's state as the system
# sees it, or waits for the prefix's desktop (tests/window/probe.cpp).
# Built with the Windows build's own compiler.
build_probe() {
  local compiler
  compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' \
    "$VOKRA_WIN_BUILD/CMakeCache.txt" 2>/dev/null || true)"
  [ -n "$compiler" ] || compiler=x86_64-w64-mingw32-g++-posix
  command -v "$compiler" >/dev/null || fail "no Windows compiler ($compiler)"
  "$compiler" -std=c++20 -O2 -static -o "$WORK/probe.exe" \
    "$WINDOW_TESTS/probe.cpp" >"$WORK/probe.log" 2>&1 ||
    fail "cannot build the probe: $(cat "$WORK/probe.log")"
}

probe() {
  [ -f "$WORK/probe.exe" ] || build_probe
  wine "$WORK/probe.exe" "$@" 2>>"$WORK/probe.log" | tr -d '\r'
}

# wait_for_wine_desktop: the prefix's desktop is up, so that the next
# program's first window does not wait for it (and fail, on a busy
# machine).
wait_for_wine_desktop() {
  probe desktop || fail "Wine's desktop does not start: $(cat "$WORK/probe.log")"
}

# window_state: normal, minimized or hidden, as the system sees the window;
# gone when there is no such window.
window_state() {
  local state
  state="$(probe state 2>/dev/null)" || state=gone
  echo "${state%% *}"
}
