#!/usr/bin/env bash
# The modifiers as vokra-editor.exe under Wine reads them while it handles
# a key: in the sprite mode F2 alone writes the one sprite shown as a
# bitmap, and Shift+F2 writes every sprite, the same files with the same
# bytes as the Linux build writes for the same keys.
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

start_xvfb 1920x1080
make_game "$WORK/before"
for copy in game linux; do cp -r "$WORK/before" "$WORK/$copy"; done

bitmaps() { find "$1" -maxdepth 1 -iname 'spr*.bmp' | wc -l; }

printf 'key F5\nkey F2\n' >"$WORK/one.vks"
headless "$WORK/linux" "$WORK/one.vks"
[ "$(bitmaps "$WORK/linux")" = 1 ] || fail "the headless F2 wrote $(bitmaps "$WORK/linux") bitmaps"
printf 'key F5\nkey Shift+F2\nkey Esc\n' >"$WORK/all.vks"
headless "$WORK/linux" "$WORK/all.vks"
all="$(bitmaps "$WORK/linux")"
[ "$all" -gt 100 ] || fail "the headless Shift+F2 wrote only $all bitmaps"

start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key F5 F2
one_written() { [ "$(bitmaps "$WORK/game")" = 1 ]; }
wait_until 10 "F2's bitmap" one_written
sleep 1
[ "$(bitmaps "$WORK/game")" = 1 ] || fail "F2 wrote $(bitmaps "$WORK/game") bitmaps"

xdotool key shift+F2 Escape
# Esc comes after the writing, which takes a while under Wine.
expect_editor_exit 0 60
diff -r "$WORK/linux" "$WORK/game" >"$WORK/diff.txt" 2>&1 ||
  fail "the Windows editor's bitmaps differ: $(head -n 20 "$WORK/diff.txt")"
echo "ok: F2 writes one sprite and Shift+F2 all $all, as on Linux"
