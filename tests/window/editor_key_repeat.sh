#!/usr/bin/env bash
# A key held in the real editor repeats at the editor's own fast rate
# (after 250 ms, about 30 a second) in place of the system's repeat, which
# is dropped, and stops when the key is let go: Right held in the sprite
# mode steps through the sprites, and never through more than that rule
# gives for the time it was held. The server here repeats sooner and far
# faster than the editor (after 150 ms, 200 a second), so that its repeat,
# alone or beside the editor's, would give many more. The sprite shown is
# found among the headless frames after 0..120 presses. Nothing is timed by
# this script's clock: the key is let go once the window shows that the
# editor repeats it, and how long it was held is read from the key's events
# as the X server stamped them for the editor's window. (A busy editor may
# miss repeats, one repeat coming after a stall rather than a burst, so
# fewer than the rule gives is no fault.)
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

start_xvfb 1920x1080 -ardelay 150 -arinterval 5
make_game "$WORK/game"

presses=120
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
run_headless 1920x1080 "$WORK/keys.vks"
expect_different p20 p21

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
expect_window_shows "$WORK/shots/p0.bmp" before
watch_keys

# Held until the window shows the press and a few repeats (the time that
# takes on a busy machine must not take the count past the frames above).
xdotool keydown Right
tries=240
until [ "$(presses_shown holding)" -ge 8 ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || fail "Right held does not repeat"
  sleep 0.1
done
xdotool keyup Right

# The presses shown once the window has stopped changing: the same count
# twice half a second apart.
shown="$(presses_shown held)"
tries=120
while :; do
  sleep 0.5
  again="$(presses_shown held)"
  [ "$again" = "$shown" ] && break
  shown="$again"
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || fail "the window never stops changing"
done

# The key's first press and its release as the server stamped them; the
# presses between are the server's own repeat.
key_let_go() { key_events Right | tail -n 1 | grep -q '^release'; }
wait_until 60 "xev to hear Right let go" key_let_go
events="$(key_events Right)"
pressed="$(awk '$1 == "press" { print $2; exit }' <<<"$events")"
released="$(awk '$1 == "release" { t = $2 } END { print t }' <<<"$events")"
system_repeats=$(($(grep -c '^press' <<<"$events") - 1))
[ -n "$pressed" ] && [ -n "$released" ] ||
  fail "no press and release of Right in xev's log: $events"
held=$((released - pressed))

# The press and the first repeat 250 ms later, then one every 1/30 s.
count_for() {
  local ms="$1"
  if [ "$ms" -lt 250 ]; then echo 1; else echo $((2 + (ms - 250) * 30 / 1000)); fi
}
# The editor measures the time held from when it handles the press to when
# it handles the release, which on a busy machine may come later after
# the server's stamp than the press did: up to 300 ms more, and a repeat
# of slack.
high=$(($(count_for $((held + 300))) + 1))
[ "$system_repeats" -ge "$((2 * high))" ] ||
  fail "the server repeated only $system_repeats times in $held ms, too few to tell its repeat from the editor's"
[ "$shown" -le "$high" ] ||
  fail "held for $held ms (the server repeating $system_repeats times): $shown presses, at most $high expected"

sleep 0.5
[ "$(presses_shown after)" = "$shown" ] || fail "the key went on repeating"

xdotool key Escape
expect_editor_exit 0
echo "ok: a held key repeats at the editor's own rate ($shown presses in $held ms; the server's $system_repeats repeats dropped) and stops"
