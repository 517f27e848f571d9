#!/usr/bin/env bash
# An animated PNG of numbered frames, each lasting a replay's frame time
# (1/70 s) as the clips' do, played by chromium in a page: the frames it
# puts on the screen must come 70 a second within 0.2%, over 15 seconds of
# playback (apng_rate.py tells how it is measured). Delays the browser
# keeps rounded down to whole milliseconds would play it at 71.4.
# Only on POSIX systems: the browser and the test program are Linux ones.
# Not under the sanitizers: the time is the browser's; the writer runs under
# them in the unit tests.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$VOKRA_BUILD/apng_frames" "$work/clip.png"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/apng_rate.py" "$work/clip.png" \
  "$work" 15
