#!/usr/bin/env bash
# A sprite replaced from a bitmap in the real editor and saved on exit
# writes exactly the bytes the headless run writes for the same keys (Esc,
# then Y): the rebuilt data file and index (under Wine through the Windows
# file replacement), and nothing else. Under Wine, a close request from
# outside (WM_CLOSE) while the question is open leaves the window and the
# question as they are.
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

start_xvfb 1920x1080
make_game "$WORK/before"

# A 21 x 13 bitmap of 8 bits (odd width, another size than the sprite's,
# so that the index changes too), indexed in the sixteen sprite colours of
# an export on the first background and black.
/usr/bin/python3 - "$WORK/spr0342.bmp" <<'PY'
import sys
from PIL import Image

sprite_colours = [
    0x00, 0x00, 0x24, 0xB4, 0xB4, 0xB4, 0xFC, 0xFC, 0xFC, 0, 0, 0,
    0x6C, 0x24, 0x00, 0xB4, 0x48, 0x00, 0xFC, 0x6C, 0x00, 0x6C, 0x6C, 0x6C,
    0x24, 0x24, 0x24, 0x48, 0x48, 0x48, 0xFC, 0x00, 0x00, 0x00, 0x00, 0xFC,
    0x6C, 0x00, 0x24, 0x90, 0x90, 0xFC, 0x24, 0x90, 0x00, 0xFC, 0xFC, 0x00,
    0, 0, 0]
picture = Image.new("P", (21, 13))
picture.putpalette(sprite_colours)
picture.putdata([(x * 3 + (12 - y)) % 17 for y in range(13) for x in range(21)])
picture.save(sys.argv[1])
PY
for copy in game linux; do
  cp -r "$WORK/before" "$WORK/$copy"
  cp "$WORK/spr0342.bmp" "$WORK/$copy/"
done

mkdir -p "$WORK/shots"
cat >"$WORK/keys.vks" <<'VKS'
key G
key 3
key 4
key 2
key Enter
key Insert
key Esc
close
wait 1200
shot prompt.bmp
key Y
VKS
(cd "$WORK/shots" && headless "$WORK/linux" "$WORK/keys.vks" --screen 1920x1080)
[ "$(cat "$WORK/script.out")" = "exit 0" ] ||
  fail "the headless run said: $(cat "$WORK/script.out")"
cmp -s "$WORK/before/SPRITE.DAT" "$WORK/linux/SPRITE.DAT" &&
  fail "the headless save left SPRITE.DAT as it was"

start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key g 3 4 2 Return Insert
xdotool key Escape
expect_window_shows "$WORK/shots/prompt.bmp" prompt
kill -0 "$EDITOR_PID" 2>/dev/null || fail "Esc ended the editor unasked"
if [ "$SYSTEM" = wine ]; then
  probe post 0x0010 || fail "cannot post WM_CLOSE"
  sleep 1
  [ "$(window_state)" = normal ] ||
    fail "WM_CLOSE left the window $(window_state)"
  expect_window_shows "$WORK/shots/prompt.bmp" prompt-after-close
fi
xdotool key y
expect_editor_exit 0

diff -r "$WORK/linux" "$WORK/game" >"$WORK/diff.txt" 2>&1 ||
  fail "the $SYSTEM save differs from the headless one: $(cat "$WORK/diff.txt")"
echo "ok: the $SYSTEM editor saved the same bytes as the headless run"
