#!/usr/bin/env bash
# A key held in vokra-editor.exe under Wine repeats at the editor's own
# fast rate (after 250 ms, about 30 a second) in place of the system's
# repeat, which is dropped, and stops when the key is let go: Right held
# for about a second in the sprite mode steps through as many sprites as
# that rule gives for the time it was held, which neither the system's
# slower repeat nor both together would give. The sprite shown is found
# among the headless frames after 0..80 presses.
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
mkdir -p "$WORK/shots"

presses=80
{
  echo "key F5"
  echo "wait 1200"
  echo "shot p0.bmp"
  echo "down Right"
  echo "shot p1.bmp"
  for ((i = 2; i <= presses; i++)); do
    echo "repeat Right 1"
    echo "shot p$i.bmp"
  done
  echo "up Right"
} >"$WORK/keys.vks"
(cd "$WORK/shots" && headless "$WORK/game" "$WORK/keys.vks" --screen 1920x1080)
cmp -s "$WORK/shots/p20.bmp" "$WORK/shots/p21.bmp" &&
  fail "the headless frames do not tell the presses apart"

# presses_shown NAME: how many presses of Right the window shows, from the
# headless frames; fails when it shows none of them.
presses_shown() {
  capture "1280x800+320+140" "$WORK/$1.png"
  /usr/bin/python3 - "$WORK/$1.png" "$WORK/shots" "$presses" <<'PY' ||
import sys
from PIL import Image

capture = Image.open(sys.argv[1]).convert("RGB")
small = capture.resize((320, 200), Image.NEAREST)
if small.resize((1280, 800), Image.NEAREST).tobytes() != capture.tobytes():
    sys.exit(f"{sys.argv[1]} is not a picture enlarged four times")
for n in range(int(sys.argv[3]) + 1):
    shot = Image.open(f"{sys.argv[2]}/p{n}.bmp").convert("RGB")
    if shot.tobytes() == small.tobytes():
        print(n)
        sys.exit(0)
sys.exit(f"{sys.argv[1]} shows none of the headless frames")
PY
    fail "cannot tell the presses from $1.png"
}

start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key F5
sleep 1.3
[ "$(presses_shown before)" = 0 ] || fail "the sprite mode does not start at p0"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
started="$(now_ms)"
xdotool keydown Right
pressed="$(now_ms)"
sleep 1
released="$(now_ms)"
xdotool keyup Right
ended="$(now_ms)"
sleep 0.5
shown="$(presses_shown held)"

# The press and the first repeat 250 ms later, then one every 1/30 s: the
# count for the shortest and longest time the key can have been held, with
# one repeat of slack either way for the scheduling.
count_for() {
  local ms="$1"
  if [ "$ms" -lt 250 ]; then echo 1; else echo $((2 + (ms - 250) * 30 / 1000)); fi
}
low=$(($(count_for $((released - pressed))) - 1))
high=$(($(count_for $((ended - started))) + 1))
[ "$shown" -ge "$low" ] && [ "$shown" -le "$high" ] ||
  fail "held for $((released - pressed))..$((ended - started)) ms: $shown presses, expected $low..$high"

sleep 0.5
[ "$(presses_shown after)" = "$shown" ] || fail "the key went on repeating"

xdotool key Escape
expect_editor_exit 0
echo "ok: a held key repeats at the editor's own rate ($shown presses) and stops"
