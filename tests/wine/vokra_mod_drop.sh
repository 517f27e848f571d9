#!/usr/bin/env bash
# A mod package dropped on vokra.exe in the game directory, as a player on
# Windows installs a mod: a message box shows what it changes and asks
# Apply?; Yes applies it to the game beside vokra.exe and a second box says
# so; No leaves the game alone; a package made for another game says why in
# an error box and changes nothing.
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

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
"$VOKRA_BUILD/vokra" mod make "$WORK/original" "$WORK/modded" \
  "$WORK/title.vokramod" --name "New Title" >/dev/null ||
  fail "vokra mod make failed"

# drop GAME: vokra.exe in GAME opened with the package, as Explorer starts it.
drop() {
  cp "$VOKRA_WIN_BUILD/vokra.exe" "$1/vokra.exe"
  wait_for_wine_desktop
  (cd "$WORK" && exec wine "$1/vokra.exe" "$(windows_path "$WORK/title.vokramod")") \
    >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
}
same_game() {  # A B: the game files of A and B are the same
  diff -rq -x vokra-mods -x vokra.exe "$1" "$2" >/dev/null
}

cp -r "$WORK/original" "$WORK/yes"
drop "$WORK/yes"
answer "vokra: apply a mod" Return
answer "vokra: mod applied" Return
expect_editor_exit 0
same_game "$WORK/yes" "$WORK/modded" || fail "Yes did not apply the mod"
[ -f "$WORK/yes/vokra-mods/applied.json" ] || fail "Yes kept no record"

cp -r "$WORK/original" "$WORK/no"
drop "$WORK/no"
answer "vokra: apply a mod" n
expect_editor_exit 0
same_game "$WORK/no" "$WORK/original" || fail "No changed the game"
[ ! -e "$WORK/no/vokra-mods/applied.json" ] || fail "No kept a record"

# The mod applied already: refused in an error box.
drop "$WORK/yes"
answer "vokra: mod not applied" Return
expect_editor_exit 1
same_game "$WORK/yes" "$WORK/modded" || fail "a refused drop changed the game"
echo "ok: a dropped package is shown, asked about, applied or left alone"
