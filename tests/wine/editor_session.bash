# Shared by the editor_*.sh tests in this directory (sourced, not a test
# itself): a private X server, a Wine prefix of the test's own, a demo game,
# the Windows editor on them, and pictures of what it shows. Everything
# started here is stopped on exit.
#
# Needs in the environment: VOKRA_WIN_BUILD (the Windows build, with
# vokra-editor.exe), VOKRA_BUILD (the Linux build, with vokra-mkgame and
# vokra-script, which give the expected frames and files) and VOKRA_SOURCE.
# Needs wine, Xvfb, xdotool, xwininfo, ImageMagick's import and Pillow for
# /usr/bin/python3.

set -euo pipefail

: "${VOKRA_WIN_BUILD:?VOKRA_WIN_BUILD must name the Windows build directory}"
: "${VOKRA_BUILD:?VOKRA_BUILD must name the Linux build directory}"
: "${VOKRA_SOURCE:?VOKRA_SOURCE must name the source directory}"
VOKRA_WIN_BUILD="$(cd "$VOKRA_WIN_BUILD" && pwd)"
source "$VOKRA_SOURCE/tests/wine/wine_env.bash"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/vokra-wine.XXXXXX")"
XVFB_PID=""
EDITOR_PID=""
KEEP_WORK=0
SHARED_PREFIX="$WINEPREFIX"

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
  # The wine server of this test's own prefix, and what it still runs.
  if [ -d "$WORK/prefix" ]; then
    WINEPREFIX="$WORK/prefix" timeout 10 wineserver -k 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK/prefix"
  if [ "$status" != 0 ] || [ "$KEEP_WORK" = 1 ] || [ -n "${VOKRA_KEEP_WINE:-}" ]; then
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

for tool in wine wineserver wineboot Xvfb xdotool xwininfo import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null ||
  fail "Pillow for /usr/bin/python3 is not installed"
[ -f "$VOKRA_WIN_BUILD/vokra-editor.exe" ] ||
  fail "no $VOKRA_WIN_BUILD/vokra-editor.exe"
for program in vokra-mkgame vokra-script; do
  [ -x "$VOKRA_BUILD/$program" ] || fail "no $VOKRA_BUILD/$program"
done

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

# The prefix of the build directory is made once (its first start takes a
# while); each test runs in a linked copy of it, so that it has a wine
# server of its own: the editor's single-instance lock and the desktop's
# X server are the server's, and tests running side by side must not share
# them.
prepare_prefix() {
  if [ ! -f "$SHARED_PREFIX/system.reg" ]; then
    (exec 9>"$VOKRA_WIN_BUILD/wineprefix.lock" && flock 9 &&
      if [ ! -f "$SHARED_PREFIX/system.reg" ]; then
        DISPLAY= WINEPREFIX="$SHARED_PREFIX" timeout 300 wineboot -i &&
          WINEPREFIX="$SHARED_PREFIX" timeout 60 wineserver -w
      fi) >"$WORK/wineboot.log" 2>&1 || fail "cannot create the Wine prefix"
  fi
  # Through "/.", so that a prefix reached by a symbolic link is copied, not
  # the link (whose server this test would then share, and stop).
  mkdir "$WORK/prefix"
  cp -al "$SHARED_PREFIX/." "$WORK/prefix/" 2>/dev/null ||
    { rm -rf "$WORK/prefix" && mkdir "$WORK/prefix" &&
      cp -a "$SHARED_PREFIX/." "$WORK/prefix/"; } ||
    fail "cannot copy the Wine prefix"
  export WINEPREFIX="$WORK/prefix"
}
prepare_prefix

# start_xvfb WIDTHxHEIGHT: a server on a display number it picks itself,
# so that parallel runs and a desktop's own display never collide.
start_xvfb() {
  local screen="$1"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp \
    3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_until 10 "Xvfb to start" grep -q '[0-9]' "$WORK/display"
  export DISPLAY=":$(tr -dc '0-9' <"$WORK/display")"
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
  timeout 60 "$VOKRA_BUILD/vokra-script" --dir "$dir" "$@" "$script" \
    >"$WORK/script.out" 2>&1 ||
    fail "vokra-script failed: $(cat "$WORK/script.out")"
}

# windows_titled TITLE: the X windows with that name, one a line.
windows_titled() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}
editor_window() { windows_titled 'VOKRA Picture Editor' | head -n 1; }
editor_window_shown() { [ -n "$(editor_window)" ]; }

# start_editor DIR: vokra-editor.exe in the game directory; sets WINDOW once
# its window is shown, and gives it the keyboard (with no window manager,
# nothing else would).
start_editor() {
  (cd "$1" && exec wine "$VOKRA_WIN_BUILD/vokra-editor.exe") \
    >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
  wait_until 60 "the editor's window" editor_window_shown
  WINDOW="$(editor_window)"
  xdotool windowfocus "$WINDOW" 2>/dev/null || fail "cannot focus the window"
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
  local tries=50
  until [ "$(window_geometry)" = "$1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] ||
      fail "window at '$(window_geometry)', expected '$1'"
    sleep 0.1
  done
}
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
  /usr/bin/python3 "$VOKRA_SOURCE/tests/xvfb/scaled_picture.py" "$@" "$WORK"
}

# expect_screen_shows HEADLESS.bmp NAME AREA SCALE LEFT TOP: the part AREA
# (WIDTHxHEIGHT+X+Y) of the screen shows the frame enlarged SCALE times at
# (LEFT, TOP) of it, on black. Drawing may lag a key by a moment, so a
# mismatch is looked at again for a few seconds before it counts.
expect_screen_shows() {
  local shot="$1" name="$2" area="$3" size tries=20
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

# expect_editor_exit CODE [SECONDS]: the editor ends by itself with that
# status within SECONDS (15 unless given).
expect_editor_exit() {
  local tries=$((${2:-15} * 10)) status=0
  while kill -0 "$EDITOR_PID" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the editor did not end"
    sleep 0.1
  done
  wait "$EDITOR_PID" || status=$?
  EDITOR_PID=""
  [ "$status" = "$1" ] || fail "the editor ended with $status, expected $1"
}

# A Windows helper for what X cannot do: it posts a window message to the
# editor's window, or tells or changes the window's state as the system
# sees it. Built with the Windows build's own compiler.
#   probe post MESSAGE   probe state   probe restore
build_probe() {
  local compiler
  compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' \
    "$VOKRA_WIN_BUILD/CMakeCache.txt" 2>/dev/null || true)"
  [ -n "$compiler" ] || compiler=x86_64-w64-mingw32-g++-posix
  command -v "$compiler" >/dev/null || fail "no Windows compiler ($compiler)"
  cat >"$WORK/probe.cpp" <<'CPP'
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HWND w = FindWindowA(nullptr, "VOKRA Picture Editor");
  if (!w) {
    std::fprintf(stderr, "probe: no editor window\n");
    return 3;
  }
  if (std::strcmp(argv[1], "post") == 0 && argc == 3) {
    const UINT msg = static_cast<UINT>(std::strtoul(argv[2], nullptr, 0));
    return PostMessageA(w, msg, 0, 0) ? 0 : 4;
  }
  if (std::strcmp(argv[1], "state") == 0) {
    const char* shown = !IsWindowVisible(w) ? "hidden"
                        : IsIconic(w)       ? "minimized"
                                            : "normal";
    std::printf("%s %s\n", shown,
                GetForegroundWindow() == w ? "active" : "inactive");
    return 0;
  }
  if (std::strcmp(argv[1], "restore") == 0) {
    ShowWindow(w, SW_RESTORE);
    SetForegroundWindow(w);
    return 0;
  }
  return 2;
}
CPP
  "$compiler" -std=c++20 -O2 -static -o "$WORK/probe.exe" "$WORK/probe.cpp" \
    >"$WORK/probe.log" 2>&1 || fail "cannot build the probe: $(cat "$WORK/probe.log")"
}

probe() {
  [ -f "$WORK/probe.exe" ] || build_probe
  wine "$WORK/probe.exe" "$@" 2>>"$WORK/probe.log" | tr -d '\r'
}

# window_state: normal, minimized or hidden, as the system sees the window;
# gone when there is no such window.
window_state() {
  local state
  state="$(probe state 2>/dev/null)" || state=gone
  echo "${state%% *}"
}
