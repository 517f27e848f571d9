#!/usr/bin/env bash
# Clips of the GIF writer read back by Pillow, ffmpeg, gifsicle and the
# decoder of chromium: each composes every frame given, for the time given,
# with keyed frames and without, scaled, with a pause longer than one frame
# can last, and the plain file the size comparison starts from; then our
# size against gifsicle -O3's, which must stay within a tenth above it, on
# these clips and on every recording of the demo game at scales 1 and 2.
# Only on POSIX systems: the clips come from a test program built natively.
# Not under the sanitizers: the time goes to the readers; the writer runs
# under them in the unit tests.
set -euo pipefail
py=/usr/bin/python3
check="$VOKRA_SOURCE/tests/e2e/gif_check.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

clip() {
  local name=$1 scale=$2
  shift 2
  mkdir -p "$work/$name"
  "$VOKRA_BUILD/gif_frames" --scale "$scale" --dump "$work/$name" "$@" \
    "$work/$name/clip.gif" >/dev/null
  for reader in pillow ffmpeg gifsicle; do
    "$py" "$check" "$reader" "$work/$name/clip.gif" "$work/$name" "$scale" ||
      { echo "$name: $reader"; exit 1; }
  done
  "$py" "$check" chromium "$work/$name/clip.gif" "$work/$name" "$scale" \
    "$work/$name" || { echo "$name: chromium"; exit 1; }
}

clip keyed 1
clip unkeyed 1 --key -1 --frames 120
clip scaled 3 --frames 90
clip long-pause 2 --frames 140 --long-pause
clip plain 1 --plain --frames 120

bash "$VOKRA_SOURCE/bench/gif_size.sh" 1.1
bash "$VOKRA_SOURCE/bench/gif_demo_size.sh" 1.1
