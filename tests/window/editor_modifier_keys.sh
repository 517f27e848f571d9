#!/usr/bin/env bash
# The modifiers as the real editor reads them while it handles a key: in
# the sprite mode F2 alone writes the one sprite shown as a bitmap, and
# Shift+F2 writes every sprite, the same files with the same bytes as the
# headless run writes for the same keys.
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

start_xvfb 1920x1080
make_game "$WORK/before"
for copy in game linux; do cp -r "$WORK/before" "$WORK/$copy"; done

bitmaps() { find "$1" -maxdepth 1 -iname 'spr*.bmp' | wc -l; }

# Space after F2 shows the next sprite: once the window shows that, the
# editor has handled F2 (keys are handled in turn).
mkdir -p "$WORK/shots"
printf 'key F5\nkey F2\nkey Space\nwait 1200\nshot next.bmp\n' >"$WORK/one.vks"
(cd "$WORK/shots" && headless "$WORK/linux" "$WORK/one.vks")
[ "$(bitmaps "$WORK/linux")" = 1 ] || fail "the headless F2 wrote $(bitmaps "$WORK/linux") bitmaps"
printf 'key F5\nkey Shift+F2\nkey Esc\n' >"$WORK/all.vks"
(cd "$WORK/shots" && headless "$WORK/linux" "$WORK/all.vks")
all="$(bitmaps "$WORK/linux")"
[ "$all" -gt 100 ] || fail "the headless Shift+F2 wrote only $all bitmaps"

start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key F5 F2 space
expect_window_shows "$WORK/shots/next.bmp" next
[ "$(bitmaps "$WORK/game")" = 1 ] || fail "F2 wrote $(bitmaps "$WORK/game") bitmaps"

# The editor reads the modifiers as they are when it handles the key, not
# as they were when it came: Shift is held until the writing has begun.
xdotool keydown shift
xdotool key F2
all_begun() { [ "$(bitmaps "$WORK/game")" -gt 1 ]; }
wait_until 120 "Shift+F2's bitmaps" all_begun
xdotool keyup shift
# Esc comes after the writing, which takes a while under Wine.
xdotool key Escape
expect_editor_exit 0
diff -r "$WORK/linux" "$WORK/game" >"$WORK/diff.txt" 2>&1 ||
  fail "the $SYSTEM editor's bitmaps differ: $(head -n 20 "$WORK/diff.txt")"
echo "ok: F2 writes one sprite and Shift+F2 all $all, as the headless run does"
