#!/usr/bin/env bash
# The whole life of a mod for a player on Windows who never opens a
# console: packages dropped on vokra.exe in the game directory. A box shows
# what a mod changes and asks; Yes applies it and a second box says how to
# take it out; No leaves the game alone; a new version asks to replace the
# old one; a mod that changes what another changed asks to go on top of
# it; the same package dropped again asks to take it out; two dropped at
# once are asked about in turn; vokra.exe outside a game folder says what
# to do. Each box is read as Wine shows it, and the game is compared byte
# for byte with what the Linux vokra's mod commands give.
source "$(dirname "${BASH_SOURCE[0]}")/../window/session.bash"

start_xvfb 1280x1024
make_game "$WORK/original"
# modded NAME FROM TO STEP: a copy of the original with its title picture
# changed between two offsets.
modded() {
  cp -r "$WORK/original" "$WORK/$1"
  /usr/bin/python3 - "$WORK/$1/vokratitle.256" "$2" "$3" "$4" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for k in range(int(sys.argv[2]), int(sys.argv[3])):
    data[k] = (data[k] + int(sys.argv[4])) % 256
open(sys.argv[1], "wb").write(data)
PY
}
modded title10 3000 3400 5
modded title11 3000 3600 5
modded red 3200 3300 9
make_mod() {  # DIR PACKAGE NAME [VERSION]
  "$VOKRA_BUILD/vokra" mod make "$WORK/original" "$WORK/$1" "$WORK/$2" \
    --name "$3" ${4:+--version "$4"} >/dev/null || fail "vokra mod make $2 failed"
}
make_mod title10 title10.vokramod "New Title" 1.0
make_mod title11 title11.vokramod "New Title" 1.1
make_mod red red.vokramod "Red Title"
# The games the drops must give, made by the Linux vokra's commands.
expected() {  # NAME then mod apply arguments, one set a word
  local game="$WORK/expected-$1"
  shift
  cp -r "$WORK/original" "$game"
  for a in "$@"; do
    # shellcheck disable=SC2086
    (cd "$WORK" && "$VOKRA_BUILD/vokra" --game "$game" mod apply $a) \
      >/dev/null || fail "vokra mod apply $a failed"
  done
}
expected title11-red title11.vokramod "red.vokramod --over"
expected title10-red title10.vokramod "red.vokramod --over"

# drop GAME PACKAGE...: vokra.exe in GAME opened with the packages, as
# Explorer starts it (the current directory elsewhere); its boxes' texts
# traced by Wine into the log.
drop() {
  local game="$1" args=()
  shift
  for p in "$@"; do args+=("$(windows_path "$WORK/$p")"); done
  cp "$VOKRA_WIN_BUILD/vokra.exe" "$game/vokra.exe"
  (cd "$WORK" && WINEDEBUG=+msgbox exec wine "$game/vokra.exe" "${args[@]}") \
    >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
}
said() { boxes_said "$WORK/editor.log" "$@"; }
same_game() {  # A B: the game files of A and B are the same
  diff -rq -x vokra-mods -x vokra.exe "$1" "$2" >/dev/null
}
game="$WORK/game"
cp -r "$WORK/original" "$game"
wait_for_wine_desktop

# No, then Yes.
drop "$game" title10.vokramod
answer "vokra: apply a mod" n
answer "vokra: mod not applied" Return
expect_editor_exit 0
said "New Title 1.0" "It changes picture vokratitle." "Apply it to" \
  "'New Title' 1.0 is not applied: the game is as it was."
same_game "$game" "$WORK/original" || fail "No changed the game"
[ ! -e "$game/vokra-mods" ] || fail "No kept a record"
drop "$game" title10.vokramod
answer "vokra: apply a mod" Return
answer "vokra: mod applied" Return
expect_editor_exit 0
said "To take it out again, drop title10.vokramod on vokra.exe again."
same_game "$game" "$WORK/title10" || fail "Yes did not apply the mod"

# A new version replaces the old one.
drop "$game" title11.vokramod
answer "vokra: replace a mod" Return
answer "vokra: mod applied" Return
expect_editor_exit 0
said "New Title 1.1" "Replace 'New Title' 1.0 with 1.1?" "New Title 1.0 -> 1.1"
same_game "$game" "$WORK/title11" || fail "the upgrade did not give 1.1"

# A mod that changes the same picture goes on top when asked to.
drop "$game" red.vokramod
answer "vokra: apply a mod on top of another" Return
answer "vokra: mod applied" Return
expect_editor_exit 0
said "'New Title', applied to this game, changes picture vokratitle" \
  "Apply it on top of 'New Title'?" "(over 'New Title')"
same_game "$game" "$WORK/expected-title11-red" ||
  fail "on top of another is not what mod apply --over gives"

# Dropped again: taken out, the top one first (the one under says why not).
drop "$game" title11.vokramod
answer "vokra: mod not removed" Return
expect_editor_exit 1
said "cannot be taken out" "'Red Title'"
same_game "$game" "$WORK/expected-title11-red" || fail "a refusal changed the game"
drop "$game" red.vokramod
answer "vokra: remove a mod" Return
answer "vokra: mod removed" Return
expect_editor_exit 0
said "Remove 'Red Title'?" "To put it back in, drop red.vokramod on vokra.exe"
same_game "$game" "$WORK/title11" || fail "the removal did not take Red Title out"
drop "$game" title11.vokramod
answer "vokra: remove a mod" Return
answer "vokra: mod removed" Return
expect_editor_exit 0
same_game "$game" "$WORK/original" || fail "the removal did not give the original"
[ ! -e "$game/vokra-mods" ] || fail "the last removal left the record"

# Two dropped at once: each asked about and answered in turn.
drop "$game" title10.vokramod red.vokramod
answer "vokra: apply a mod" Return
answer "vokra: mod applied" Return
answer "vokra: apply a mod on top of another" Return
answer "vokra: mod applied" Return
expect_editor_exit 0
said "New Title 1.0" "New Title 1.0: picture" "Red Title" \
  "Apply it on top of 'New Title'?" "Red Title: picture"
same_game "$game" "$WORK/expected-title10-red" ||
  fail "two packages dropped at once did not give both"

# vokra.exe where there is no game: what to do, once.
mkdir "$WORK/downloads"
drop "$WORK/downloads" title10.vokramod red.vokramod
answer "vokra: no game here" Return
expect_editor_exit 1
said "There is no game in $(windows_path "$WORK/downloads"): it holds no SPRITE.DAT." \
  "Copy vokra.exe into the game's folder, the one that holds SPRITE.DAT"
[ "$(ls "$WORK/downloads")" = vokra.exe ] || fail "vokra.exe wrote where there is no game"
[ -z "$(windows_titled 'vokra: no game here')" ] || fail "no game was said twice"
echo "ok: dropped packages applied, replaced, put on top, taken out, in turn"
