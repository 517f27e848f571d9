#!/usr/bin/env bash
# The editor holds the game it has open, whatever the display: vokra beside
# it (with DISPLAY unset, another display, or another spelling of the
# editor's own) is refused and changes nothing, while vokra on another game
# goes ahead; once the editor is killed with SIGKILL, vokra works on the
# game again. An editor started on a game that a vokra-script run holds
# says so in a box and ends with status 1.
source "$(dirname "${BASH_SOURCE[0]}")/session.bash"

start_xvfb 1920x1080
make_game "$WORK/game"
cp -r "$WORK/game" "$WORK/modded"
# A mod of one sprite's first pixels.
/usr/bin/python3 - "$WORK/modded/TEAM1.DAT" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[24 + 40] ^= 0x11
open(sys.argv[1], "wb").write(data)
PY
"$VOKRA_BUILD/vokra" mod make "$WORK/game" "$WORK/modded" "$WORK/kits.vokramod" \
  --name Kits >/dev/null || fail "mod make failed"
cp -r "$WORK/game" "$WORK/other"
cp -r "$WORK/game" "$WORK/before"

# vokra_in DIR DISPLAY ARGS...: the system's vokra in DIR, with DISPLAY set
# to that (unset when "-"); its output in $WORK/tool.log, its status in
# $tool_status.
vokra_in() {
  local dir="$1" display="$2"
  shift 2
  local program=("$VOKRA_BUILD/vokra")
  [ "$SYSTEM" = wine ] && program=(wine "$VOKRA_WIN_BUILD/vokra.exe")
  local env_args=(-u DISPLAY)
  [ "$display" = - ] || env_args=("DISPLAY=$display")
  tool_status=0
  (cd "$dir" && exec timeout 120 env "${env_args[@]}" "${program[@]}" "$@") \
    >"$WORK/tool.log" 2>&1 || tool_status=$?
}

start_editor "$WORK/game"
wait_for_window_at 320 140
number="${DISPLAY##*:}"
for display in - ":$((number + 1))" "localhost:$number" ":$number.0" "$DISPLAY"; do
  vokra_in "$WORK/game" "$display" mod apply ../kits.vokramod
  [ "$tool_status" = 1 ] ||
    fail "vokra beside the editor (DISPLAY $display) ended with $tool_status"
  [ "$(cat "$WORK/tool.log")" = \
    "vokra: mod apply: the editor has this game open: close it first" ] ||
    fail "vokra beside the editor (DISPLAY $display) said: $(cat "$WORK/tool.log")"
  diff -r "$WORK/before" "$WORK/game" >/dev/null ||
    fail "vokra beside the editor (DISPLAY $display) changed the game"
  # Another game is not the editor's.
  vokra_in "$WORK/other" "$display" mod apply ../kits.vokramod
  [ "$tool_status" = 0 ] ||
    fail "vokra on another game (DISPLAY $display): $(cat "$WORK/tool.log")"
  vokra_in "$WORK/other" "$display" mod remove Kits
  [ "$tool_status" = 0 ] || fail "mod remove: $(cat "$WORK/tool.log")"
done

kill -KILL "$EDITOR_PID"
wait "$EDITOR_PID" 2>/dev/null || true
EDITOR_PID=""
wait_until 60 "the window to go" sh -c \
  "! xdotool search --onlyvisible --name '^VOKRA Picture Editor\$'"
vokra_in "$WORK/game" - mod apply ../kits.vokramod
[ "$tool_status" = 0 ] ||
  fail "vokra after the editor was killed: $(cat "$WORK/tool.log")"

# The editor refused a game held by a vokra-script run (the Linux one: under
# Wine, the Windows one in this test's prefix).
script=("$VOKRA_BUILD/vokra-script" --dir "$WORK/other" -)
if [ "$SYSTEM" = wine ]; then
  script=(wine "$VOKRA_WIN_BUILD/vokra-script.exe" --dir "$(windows_path "$WORK/other")" -)
fi
mkfifo "$WORK/script.in"
"${script[@]}" <"$WORK/script.in" >"$WORK/holder.log" 2>&1 &
HOLDER_PID=$!
exec 7>"$WORK/script.in"
echo window >&7
wait_until 120 "the vokra-script run to start" grep -q '^window ' "$WORK/holder.log"
(cd "$WORK/other" && exec "${EDITOR[@]}") >"$WORK/editor.log" 2>&1 &
EDITOR_PID=$!
wait_until 120 "the Error box" box_shown Error
[ -z "$(editor_window)" ] || fail "the editor's window is shown as well"
box="$(box_line Error | awk '{print $1}')"
xdotool windowfocus "$box" 2>/dev/null || fail "cannot focus the box"
xdotool key Return
expect_editor_exit 1
exec 7>&-
wait "$HOLDER_PID" || fail "the vokra-script run failed: $(cat "$WORK/holder.log")"
echo "ok: the editor holds its game, whatever the display"
