#!/usr/bin/env bash
# vokra-editor.exe under Wine holds its single-instance mutex: a second one
# started meanwhile ends at once with status 0 and shows no window, while
# the first goes on. Once the first has ended (Esc, status 0), the name is
# free again and a new one starts as usual.
source "$(dirname "${BASH_SOURCE[0]}")/editor_session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
wait_for_window_at 320 140

second_status=0
(cd "$WORK/game" && exec timeout 10 wine "$VOKRA_WIN_BUILD/vokra-editor.exe") \
  >"$WORK/second.log" 2>&1 || second_status=$?
[ "$second_status" = 0 ] || fail "the second editor ended with $second_status"
windows="$(windows_titled 'VOKRA Picture Editor' | wc -l)"
[ "$windows" = 1 ] || fail "$windows editor windows, expected 1"
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the first editor has gone"

xdotool windowfocus "$WINDOW"
xdotool key Escape
expect_editor_exit 0
wait_until 10 "the window to go" sh -c \
  "! xdotool search --onlyvisible --name '^VOKRA Picture Editor\$'"

start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key Escape
expect_editor_exit 0
echo "ok: one editor at a time, and the lock goes with it"
