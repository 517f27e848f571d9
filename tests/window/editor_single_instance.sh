#!/usr/bin/env bash
# The real editor holds its single-instance lock (on X one of the display,
# under Wine a mutex of the Wine prefix): a second one started meanwhile
# ends at once with status 0 and shows no window, while the first goes on;
# under Wine vokra.exe refuses to work on the game meanwhile (the game's own
# lock). Once the first has ended (Esc, status 0), the locks are free again
# and a new one starts as usual.
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
start_editor "$WORK/game"
wait_for_window_at 320 140
expect_second_editor_ends "$WORK/game"

# vokra_exe ARGS...: vokra.exe in the game directory; its output in
# $WORK/tool.log.
vokra_exe() {
  (cd "$WORK/game" && exec timeout 120 wine "$VOKRA_WIN_BUILD/vokra.exe" "$@") \
    >"$WORK/tool.log" 2>&1
}
if [ "$SYSTEM" = wine ]; then
  tool_status=0
  vokra_exe sheet export team1 "$WORK/kit.bmp" || tool_status=$?
  [ "$tool_status" = 1 ] || fail "vokra beside the editor ended with $tool_status"
  grep -q "vokra: sheet: the editor has this game open: close it first" "$WORK/tool.log" ||
    fail "vokra beside the editor said: $(cat "$WORK/tool.log")"
  [ ! -e "$WORK/kit.bmp" ] || fail "vokra beside the editor wrote its sheet"
  xdotool windowfocus "$WINDOW"
fi

xdotool key Escape
expect_editor_exit 0
wait_until 60 "the window to go" sh -c \
  "! xdotool search --onlyvisible --name '^VOKRA Picture Editor\$'"

start_editor "$WORK/game"
wait_for_window_at 320 140
xdotool key Escape
expect_editor_exit 0
if [ "$SYSTEM" = wine ]; then
  vokra_exe sheet export team1 "$WORK/kit.bmp" ||
    fail "vokra after the editor: $(cat "$WORK/tool.log")"
fi
echo "ok: one editor at a time, and the lock goes with it"
