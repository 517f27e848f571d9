#!/usr/bin/env bash
# An X server reached through the network shares no memory with the editor
# (one on another machine would look the segment up among its own
# machine's; this one refuses a segment that only its user can read to a
# client it cannot name): the window is drawn through SDL's window surface
# and shows the same frames.
XVFB_OPTIONS="-listen tcp"
XVFB_HOST=localhost
XVFB_NO_SHARED_MEMORY=1
source "$(dirname "${BASH_SOURCE[0]}")/../window/editor_matches_headless.sh"
