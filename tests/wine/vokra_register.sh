#!/usr/bin/env bash
# vokra.exe --register in a game folder, as a player sets up double-clicks
# on mod packages: the current user's classes send .vokramod files to that
# very vokra.exe, with its icon (which the .exe really carries); the shell
# then opens a package with it from anywhere, as a drop does, on the game
# beside vokra.exe. --unregister removes exactly that, leaves another
# program's association alone, and says when there is nothing to undo.
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

# The .exe carries the icon it was built from, as its only icon group.
for exe in vokra vokra-editor; do
  /usr/bin/python3 "$VOKRA_SOURCE/tests/tools/exe_icon.py" \
    "$VOKRA_WIN_BUILD/$exe.exe" "$WORK/$exe.ico" ||
    fail "$exe.exe carries no icon"
  cmp -s "$WORK/$exe.ico" "$VOKRA_SOURCE/packaging/windows/vokra.ico" ||
    fail "$exe.exe's icon is not packaging/windows/vokra.ico"
done

start_xvfb 1280x1024
make_game "$WORK/original"
cp -r "$WORK/original" "$WORK/modded"
/usr/bin/python3 - "$WORK/modded/vokratitle.256" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for k in range(3000, 3400):
    data[k] = (data[k] + 5) % 256
open(sys.argv[1], "wb").write(data)
PY
mkdir "$WORK/mods" "$WORK/elsewhere"
"$VOKRA_BUILD/vokra" mod make "$WORK/original" "$WORK/modded" \
  "$WORK/mods/new title.vokramod" --name "New Title" >/dev/null ||
  fail "vokra mod make failed"
# A folder name with a space: the registered command must quote it.
game="$WORK/My Game"
cp -r "$WORK/original" "$game"
cp "$VOKRA_WIN_BUILD/vokra.exe" "$game/vokra.exe"
exe="$(windows_path "$game/vokra.exe")"
wait_for_wine_desktop

CLASSES='HKCU\Software\Classes'
# default KEY: the key's default value, or fails when there is no such key.
default() {
  local out
  out="$(wine reg query "$1" /ve 2>/dev/null)" || return 1
  printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
}
# vokra_says WORDS EXPECTED: vokra.exe with WORDS, from another directory,
# ends with 0 and says EXPECTED (a fixed text) on standard output.
vokra_says() {
  local status=0
  (cd "$WORK/elsewhere" && exec wine "$game/vokra.exe" $1) \
    >"$WORK/said.txt" 2>"$WORK/said.err" || status=$?
  [ "$status" = 0 ] || fail "vokra $1 ended with $status: $(cat "$WORK/said.err")"
  grep -qF -- "$2" "$WORK/said.txt" ||
    fail "vokra $1 did not say '$2': $(cat "$WORK/said.txt" "$WORK/said.err")"
}
expect_default() {  # KEY VALUE
  local value
  value="$(default "$1")" || fail "no key $1"
  [ "$value" = "$2" ] || fail "$1 is '$value', expected '$2'"
}
expect_no_key() {
  ! wine reg query "$1" >/dev/null 2>&1 || fail "$1 is still there"
}

# Registered over another program's association, which it says it replaces.
wine reg add "$CLASSES\\.vokramod" /ve /d Other.Package /f >/dev/null
wine reg add "$CLASSES\\Other.Package\\shell\\open\\command" /ve \
  /d '"C:\other\other.exe" "%1"' /f >/dev/null
vokra_says --register ".vokramod files now open with $exe"
grep -qF 'they opened with Other.Package (C:\other\other.exe) before' \
  "$WORK/said.txt" || fail "the program replaced is not named: $(cat "$WORK/said.txt")"
expect_default "$CLASSES\\.vokramod" Vokra.ModPackage
expect_default "$CLASSES\\Vokra.ModPackage" "VOKRA mod package"
expect_default "$CLASSES\\Vokra.ModPackage\\shell\\open\\command" "\"$exe\" \"%1\""
expect_default "$CLASSES\\Vokra.ModPackage\\DefaultIcon" "\"$exe\",0"

# A double-click: the shell starts the registered command, from another
# directory; the mod goes to the game beside vokra.exe. Windows reads the
# user's classes before the machine's; Wine 8's shell reads only the
# machine's, so the user's keys are shown to it there, as they are.
for key in .vokramod Vokra.ModPackage; do
  wine reg copy "$CLASSES\\$key" "HKLM\\Software\\Classes\\$key" /s /f >/dev/null ||
    fail "cannot copy $key for Wine's shell"
done
(cd "$WORK/elsewhere" && exec wine start /wait /unix "$WORK/mods/new title.vokramod") \
  >"$WORK/editor.log" 2>&1 &
EDITOR_PID=$!
# A program the shell starts is activated, under Wine without a window
# manager, only by a click: on the box's corner, away from its buttons.
box_up() { [ -n "$(windows_titled "vokra: apply a mod")" ]; }
wait_until 120 'the box "vokra: apply a mod"' box_up
sleep 0.3
xdotool mousemove --window "$(windows_titled "vokra: apply a mod" | head -n 1)" \
  4 4 click 1 || fail "cannot click the box"
answer "vokra: apply a mod" Return
answer "vokra: mod applied" Return
expect_editor_exit 0
diff -rq -x vokra-mods -x vokra.exe "$game" "$WORK/modded" >/dev/null ||
  fail "the double-click did not apply the mod to the game beside vokra.exe"
[ -f "$game/vokra-mods/applied.json" ] || fail "the double-click kept no record"
[ -z "$(ls -A "$WORK/elsewhere")" ] || fail "something was written elsewhere"
for key in .vokramod Vokra.ModPackage; do
  wine reg delete "HKLM\\Software\\Classes\\$key" /f >/dev/null
done

vokra_says --unregister ".vokramod files no longer open with $exe"
expect_no_key "$CLASSES\\.vokramod"
expect_no_key "$CLASSES\\Vokra.ModPackage"
vokra_says --unregister "nothing to undo"

# Another program's association is left as it is; vokra's unused entry
# goes.
vokra_says --register ".vokramod files now open with $exe"
wine reg add "$CLASSES\\.vokramod" /ve /d Other.Package /f >/dev/null
vokra_says --unregister ".vokramod files open with Other.Package (C:\other\other.exe), not vokra: left as they are"
expect_default "$CLASSES\\.vokramod" Other.Package
expect_no_key "$CLASSES\\Vokra.ModPackage"
echo "ok: --register sends .vokramod files to this vokra.exe; --unregister undoes it"
