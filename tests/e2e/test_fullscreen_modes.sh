#!/usr/bin/env bash
# Full screen shows every mode exactly as the window does, although its back
# surface's rows are 352 bytes apart: for each mode a shot in the window and
# one after Alt+Enter must be the same picture with the same palette. Going
# back keeps the picture (PICTURE MODE keeps its brightness), activation in
# full screen repaints it, and without a full-screen display Alt+Enter beeps,
# says so and leaves the window where it was.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/game"
cd "$work"

run() { "$VOKRA_BUILD/vokra-script" --dir "$work/game" "$@"; }
fail=0
same() {
  if ! cmp -s "$1" "$2"; then echo "FAIL: $3"; fail=1; fi
}

# mode key, extra keys that give the mode something to show
cases=(
  "F5|key G;key 3;key 4;key 1;key Enter;key Add;key Add;key I"
  "F6|key Space;key Add;key Add;key Add"
  "F7|key Ctrl+N;key End"
  "F8|key Down;key Down;key Add;key Add"
  "F9|"
  "F10|"
)
for c in "${cases[@]}"; do
  mode="${c%%|*}"
  extra="${c#*|}"
  script="key $mode"$'\n'"${extra//;/$'\n'}"$'\n'"wait 800"$'\n'
  printf '%sshot w.bmp\nkey Alt+Enter\nshot f.bmp\ndeactivate\nactivate\nshot fa.bmp\nkey Alt+Enter\nwindow\nshot w2.bmp\nkey Esc\n' \
    "$script" | run - >out.txt
  same w.bmp f.bmp "$mode: full screen differs from the window"
  same w.bmp fa.bmp "$mode: the repaint on activation differs"
  same w.bmp w2.bmp "$mode: back in the window the picture differs"
  grep -q '^window 320 140 1280 800 normal$' out.txt ||
    { echo "FAIL: $mode: the window did not come back: $(cat out.txt)"; fail=1; }
done

# The window keeps its place when full screen cannot be had.
printf 'mouse down 10 10\nmouse move 60 40\nmouse up 60 40\nwindow\nkey Alt+Enter\nwindow\n' |
  run --no-fullscreen - >out.txt
expected=$'window 370 170 1280 800 normal\nbeep\nmessagebox Error: Can\'t go fullscreen!\nwindow 370 170 1280 800 normal'
[ "$(head -4 out.txt)" = "$expected" ] ||
  { echo "FAIL: no full screen: $(cat out.txt)"; fail=1; }

# Ctrl+double-click in full screen gives the desktop back and minimises.
printf 'key Alt+Enter\nwindow\nmouse ctrl-dblclick 5 5\nwindow\n' | run - >out.txt
[ "$(cat out.txt)" = $'window 320 140 1280 800 fullscreen\nwindow 320 140 1280 800 minimized' ] ||
  { echo "FAIL: ctrl+double-click: $(cat out.txt)"; fail=1; }

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
