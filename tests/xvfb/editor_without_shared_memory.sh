#!/usr/bin/env bash
# On an X server that shares no memory with its clients (as a display over
# the network), the window is drawn through SDL's window surface instead
# of the editor's own shared picture, and shows the same frames.
XVFB_OPTIONS="-extension MIT-SHM"
XVFB_NO_SHARED_MEMORY=1
source "$(dirname "${BASH_SOURCE[0]}")/../window/editor_matches_headless.sh"
