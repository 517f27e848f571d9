#!/usr/bin/env bash
# vokra-editor.exe under Wine holds its single-instance mutex: a second one
# started meanwhile ends at once with status 0 and shows no window, while
# the first goes on; vokra.exe refuses to work on the game meanwhile. Once
# the first has ended (Esc, status 0), the name is free again and a new one
# starts as usual.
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

tool_status=0
(cd "$WORK/game" && exec timeout 20 wine "$VOKRA_WIN_BUILD/vokra.exe" sheet \
  export team1 "$WORK/kit.bmp") >"$WORK/tool.log" 2>&1 || tool_status=$?
[ "$tool_status" = 1 ] || fail "vokra beside the editor ended with $tool_status"
grep -q "vokra: sheet: the editor is running: close it first" "$WORK/tool.log" ||
  fail "vokra beside the editor said: $(cat "$WORK/tool.log")"
[ ! -e "$WORK/kit.bmp" ] || fail "vokra beside the editor wrote its sheet"

xdotool windowfocus "$WINDOW"
xdotool key Escape
expect_editor_exit 0
wait_until 10 "the window to go" sh -c \
  "! xdotool search --onlyvisible --name '^VOKRA Picture Editor\$'"

start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key Escape
expect_editor_exit 0
(cd "$WORK/game" && exec timeout 20 wine "$VOKRA_WIN_BUILD/vokra.exe" sheet \
  export team1 "$WORK/kit.bmp") >"$WORK/tool.log" 2>&1 ||
  fail "vokra after the editor: $(cat "$WORK/tool.log")"
echo "ok: one editor at a time, vokra not beside it, and the lock goes with it"
