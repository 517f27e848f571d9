#!/usr/bin/env bash
# A sprite replaced from a bitmap in vokra-editor.exe under Wine and saved
# on exit writes exactly the bytes the Linux build writes for the same
# keys (Esc, then Y): the rebuilt data file and index, through the Windows
# file replacement, and nothing else. A close request from outside
# (WM_CLOSE) while the question is open leaves the window and the question
# as they are.
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

start_xvfb 1920x1080
make_game "$WORK/before"

# A 21 x 13 bitmap of our own (odd width, another size than the sprite's,
# so that the index changes too), written here.
/usr/bin/python3 - "$WORK/spr0342.bmp" <<'PY'
import struct, sys
w, h = 21, 13
stride = (w + 3) & ~3
pixels = bytearray()
for y in range(h):  # bottom row first
    row = bytes(((x * 3 + y) % 17) for x in range(w))
    pixels += row + bytes([16]) * (stride - w)
# The colours of an export on the first background: the sixteen sprite
# colours (red, green, blue) and black.
SPRITE_COLOURS = [
    (0x00, 0x00, 0x24), (0xB4, 0xB4, 0xB4), (0xFC, 0xFC, 0xFC), (0, 0, 0),
    (0x6C, 0x24, 0x00), (0xB4, 0x48, 0x00), (0xFC, 0x6C, 0x00),
    (0x6C, 0x6C, 0x6C), (0x24, 0x24, 0x24), (0x48, 0x48, 0x48),
    (0xFC, 0x00, 0x00), (0x00, 0x00, 0xFC), (0x6C, 0x00, 0x24),
    (0x90, 0x90, 0xFC), (0x24, 0x90, 0x00), (0xFC, 0xFC, 0x00), (0, 0, 0)]
colours = b"".join(bytes([b, g, r, 0]) for r, g, b in SPRITE_COLOURS)
head = struct.pack("<HIHHI", 0x4D42, 54 + len(colours) + len(pixels), 0, 0,
                   54 + len(colours))
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 0, 0, 17, 17)
open(sys.argv[1], "wb").write(head + info + colours + pixels)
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

build_probe
start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key g 3 4 2 Return Insert
xdotool key Escape
expect_window_shows "$WORK/shots/prompt.bmp" prompt
kill -0 "$EDITOR_PID" 2>/dev/null || fail "Esc ended the editor unasked"
probe post 0x0010 || fail "cannot post WM_CLOSE"
sleep 1
[ "$(window_state)" = normal ] ||
  fail "WM_CLOSE left the window $(window_state)"
expect_window_shows "$WORK/shots/prompt.bmp" prompt-after-close
xdotool key y
expect_editor_exit 0

diff -r "$WORK/linux" "$WORK/game" >"$WORK/diff.txt" 2>&1 ||
  fail "the Windows save differs from the Linux one: $(cat "$WORK/diff.txt")"
echo "ok: the Windows editor saved the same bytes as the Linux build"
