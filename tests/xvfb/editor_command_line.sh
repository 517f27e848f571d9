#!/usr/bin/env bash
# The editor's command line: GAME-DIR works there as if started in it,
# --help and --version answer without a display, a wrong argument is an
# error, without any display the editor says so and ends at once instead
# of running unseen, with --png its exports are PNG files, and with
# --watch a sprite bitmap saved into the game directory is imported.
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

editor="$VOKRA_BUILD/vokra-editor"
make_game "$WORK/game"

# Without a display, no X server needed.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$editor" --version)" ||
  fail "--version failed"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$VOKRA_BUILD/CMakeCache.txt")"
[ "$(head -1 <<<"$out")" = "vokra-editor v$version" ] || fail "--version said: $out"
grep -q '^build ' <<<"$out" || fail "--version names no build: $out"
help="$(env -u DISPLAY "$editor" --help)" || fail "--help failed"
grep -q '^usage: vokra-editor \[--png\] \[--watch\] \[GAME-DIR\]' <<<"$help" || fail "--help said: $help"
grep -q 'current' <<<"$help" || fail "--help does not say where it looks"
set +e
env -u DISPLAY "$editor" --bogus >/dev/null 2>"$WORK/err"
status=$?
set -e
[ "$status" = 2 ] || fail "an unknown option gave status $status"
env -u DISPLAY "$editor" "$WORK/no-such-dir" 2>"$WORK/err" && fail "a missing GAME-DIR ran"
grep -q "cannot work in $WORK/no-such-dir" "$WORK/err" || fail "missing GAME-DIR: $(cat "$WORK/err")"
set +e
(cd "$WORK/game" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$editor") \
  >/dev/null 2>"$WORK/err"
status=$?
set -e
[ "$status" = 1 ] || fail "without a display the editor ended with $status"
grep -q '^vokra-editor: no display: ' "$WORK/err" || fail "without a display: $(cat "$WORK/err")"

# GAME-DIR from another directory: the same first frame as the headless run.
start_xvfb 1920x1080
printf 'wait 1200\nshot start.bmp\n' >"$WORK/start.vks"
run_headless 1920x1080 "$WORK/start.vks"
start_editor / "$WORK/game"
wait_for_window_at 320 140
expect_window_shows "$WORK/shots/start.bmp" start
xdotool key Escape
expect_editor_exit 0

# --png: F2 in SPRITE MODE writes spr0000.png, an indexed PNG. The frame of
# the sprite mode shows that the editor has its keys.
printf 'key F5\nwait 1200\nshot sprites.bmp\n' >"$WORK/sprites.vks"
run_headless 1920x1080 "$WORK/sprites.vks"
start_editor / --png "$WORK/game"
xdotool key F5
expect_window_shows "$WORK/shots/sprites.bmp" sprites
xdotool key F2
wait_until 60 "spr0000.png" test -s "$WORK/game/spr0000.png"
xdotool key Escape
expect_editor_exit 0
[ ! -e "$WORK/game/spr0000.bmp" ] || fail "--png wrote spr0000.bmp"
/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); sys.exit(im.format != "PNG" or im.mode != "P")' \
  "$WORK/game/spr0000.png" || fail "spr0000.png is no indexed PNG"

# --watch: a bitmap saved as spr0345.bmp (sprite 346's export, another
# picture) replaces sprite 345 and shows it, as in the headless run.
rm -f "$WORK/game/spr0000.png"
printf 'key G\nkey 3\nkey 4\nkey 6\nkey Enter\nkey F2\n' >"$WORK/export.vks"
run_headless 1920x1080 "$WORK/export.vks"
mv "$WORK/game/spr0346.bmp" "$WORK/edited.bmp"
printf 'wait 1200\nshot before.bmp\ncopy ../edited.bmp spr0345.bmp\nwait 1500\nshot watched.bmp\n' >"$WORK/watch.vks"
(cd "$WORK/shots" && headless "$WORK/game" "$WORK/watch.vks" --screen 1920x1080 --watch)
rm "$WORK/game/spr0345.bmp"
expect_different before watched
start_editor / --watch "$WORK/game"
expect_window_shows "$WORK/shots/before.bmp" before-watch
cp "$WORK/edited.bmp" "$WORK/game/spr0345.bmp"
expect_window_shows "$WORK/shots/watched.bmp" watched
xdotool key Escape
xdotool key n
expect_editor_exit 0
echo "ok: the command line works"
