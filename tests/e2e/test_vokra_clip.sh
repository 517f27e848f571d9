#!/usr/bin/env bash
# vokra clip: a replay and a highlight as an animated PNG, a GIF and an MP4.
# Every frame of the animated PNG, split by apngdis and by ffmpeg, is the
# frame vokra-script shows when it steps through the same playback; the
# GIF keeps five of every seven frames at 2/100 s each, which ffmpeg reads
# back with their times; the MP4 is H.264 in yuv420p at 70 frames a second.
# Only on POSIX systems: apngdis, ffmpeg and ffprobe are Linux programs here.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$VOKRA_TEST_GAME" "$work/game"
/usr/bin/python3 "$VOKRA_SOURCE/tests/e2e/vokra_clip.py" "$work"
