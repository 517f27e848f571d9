#!/usr/bin/env bash
# When start-up fails (here CHARSET.DAT is missing), vokra-editor.exe under
# Wine shows the reason in a system message box titled "Error" and no
# editor window, and ends with exit code -1 (255 as the shell sees it) once
# the box is answered: the same box and the same code as the headless run.
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
rm "$WORK/game/CHARSET.DAT"
echo 'key F1' >"$WORK/keys.vks"
status=0
timeout 120 "$VOKRA_BUILD/vokra-script" --dir "$WORK/game" "$WORK/keys.vks" \
  >"$WORK/script.out" 2>&1 || status=$?
[ "$status" = 255 ] || fail "the headless run ended with $status"
grep -q "^messagebox Error: Can't init!" "$WORK/script.out" ||
  fail "the headless run showed no Error box: $(cat "$WORK/script.out")"

wait_for_wine_desktop
(cd "$WORK/game" && exec "${EDITOR[@]}") >"$WORK/editor.log" 2>&1 &
EDITOR_PID=$!

wait_until 120 "the Error box" box_shown Error
[ -z "$(editor_window)" ] || fail "the editor's window is shown as well"
sleep 0.5
kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended with the box up"
box="$(box_line Error | awk '{print $1}')"
xdotool windowfocus "$box" 2>/dev/null || fail "cannot focus the box"
xdotool key Return
expect_editor_exit 255
echo "ok: a failed start shows the Error box and ends with -1"
