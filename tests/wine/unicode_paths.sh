#!/usr/bin/env bash
# Names in Latin, Greek and Cyrillic letters on Windows, where argv and the
# C runtime's narrow file names are in the code page: a package dropped on
# vokra.exe in a game folder so named, with such a file name, mod name and
# author, applies; vokra-script.exe started in such a folder writes a shot
# named relative to it, the same, byte for byte, as the Linux one's; a
# recording in another such folder becomes a clip so named, the Linux one's
# bytes, told of under its name; a picture so named, beside the game's own,
# goes into a mod and back out of it as on Linux; vokra-mkgame.exe writes
# into a folder so named.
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

# folder | package file | mod name | author | recording | picture
cases=(
  "Fußball Spiel|Größer Titel.vokramod|Neuer Titel für Köln|Jürgen Weiß|Tore für Köln|Grüße"
  "Ποδόσφαιρο παιχνίδι|Νέος τίτλος.vokramod|Νέος τίτλος|Γιώργος Παπαδόπουλος|Γκολ|Ομάδα"
  "Футбол игра|Новый титул.vokramod|Новый титул|Дмитрий Козлов|Голы|Заставка"
)
printf 'shot кадр-Ωμέγα-ß.bmp\n' >"$WORK/shot.script"
(cd "$WORK" && "$VOKRA_BUILD/vokra-script" --dir original shot.script) \
  >/dev/null || fail "the Linux vokra-script failed"
mv "$WORK/кадр-Ωμέγα-ß.bmp" "$WORK/linux-shot.bmp"
wait_for_wine_desktop
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r folder file name author recording picture <<<"$c"
  n=$((n + 1))
  mkdir -p "$WORK/$n"
  game="$WORK/$n/$folder"
  package="$WORK/$n/$file"
  cp -r "$WORK/original" "$game"
  "$VOKRA_BUILD/vokra" mod make "$WORK/original" "$WORK/modded" "$package" \
    --name "$name" --author "$author" >/dev/null || fail "vokra mod make failed"

  # Dropped, as Explorer starts it: the current directory elsewhere.
  cp "$VOKRA_WIN_BUILD/vokra.exe" "$game/vokra.exe"
  (cd "$WORK" && WINEDEBUG=+msgbox exec wine "$game/vokra.exe" \
    "$(windows_path "$package")") >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
  answer "vokra: apply a mod" Return
  answer "vokra: mod applied" Return
  expect_editor_exit 0
  # The boxes show the mod's texts and the folder in their own letters.
  boxes_said "$WORK/editor.log" "$name by $author" \
    "Apply it to the game in $(windows_path "$game")?" \
    "$name: picture vokratitle" "drop $file on vokra.exe again"
  diff -rq -x vokra-mods -x vokra.exe "$game" "$WORK/modded" >/dev/null ||
    fail "$folder: the drop of $file did not apply the mod"
  grep -qF "\"name\": \"$name\"" "$game/vokra-mods/applied.json" ||
    fail "$folder: the record lost the name $name"

  # A shot named relative to where vokra-script.exe started.
  rm -rf "$game/vokra-mods" "$game/vokra.exe"
  cp -r "$WORK/original/." "$game/"
  (cd "$game" && wine "$VOKRA_WIN_BUILD/vokra-script.exe" \
    "$(windows_path "$WORK/shot.script")") >"$WORK/script.log" 2>&1 ||
    fail "$folder: vokra-script.exe failed: $(cat "$WORK/script.log")"
  cmp "$game/кадр-Ωμέγα-ß.bmp" "$WORK/linux-shot.bmp" ||
    fail "$folder: vokra-script.exe wrote another shot"

  # A recording outside the game, in a folder of such a name, as a GIF of
  # such a name: the Linux program's bytes and its line, which names the
  # clip in UTF-8.
  away="$WORK/$n/$folder Aufnahmen"
  mkdir -p "$away"
  cp "$WORK/original/goals.hil" "$away/$recording.hil"
  (cd "$WORK/original" && "$VOKRA_BUILD/vokra" clip "$away/$recording.hil" \
    "$WORK/$n/linux.gif") >/dev/null || fail "the Linux vokra clip failed"
  (cd "$game" && wine "$VOKRA_WIN_BUILD/vokra.exe" clip \
    "$(windows_path "$away/$recording.hil")" \
    "$(windows_path "$away/$recording.gif")") >"$WORK/clip.log" 2>&1 ||
    fail "$folder: vokra.exe clip of $recording.hil failed: $(cat "$WORK/clip.log")"
  cmp "$away/$recording.gif" "$WORK/$n/linux.gif" ||
    fail "$folder: vokra.exe wrote another clip"
  told="$(tr -d '\r' <"$WORK/clip.log")"
  [[ "$told" == "wrote $recording.gif: "* ]] ||
    fail "$folder: vokra.exe clip said: $told"

  # vokra-mkgame.exe writes its demo game into a folder of such a name.
  (cd "$WORK/$n" && wine "$VOKRA_WIN_BUILD/vokra-mkgame.exe" \
    "$(windows_path "$WORK/$n/$folder demo")") >"$WORK/mkgame.log" 2>&1 ||
    fail "$folder: vokra-mkgame.exe failed: $(cat "$WORK/mkgame.log")"
  diff -rq "$WORK/$n/$folder demo" "$WORK/original" >/dev/null ||
    fail "$folder: vokra-mkgame.exe wrote another game"

  # A picture of such a name beside the game's own files: made into a mod
  # from two games that hold it, applied to a third and listed there.
  for side in original modded; do
    cp -r "$WORK/original" "$WORK/$n/$folder $side"
    cp "$WORK/$side/vokratitle.256" "$WORK/$n/$folder $side/$picture.256"
  done
  cp "$WORK/original/vokratitle.256" "$game/$picture.256"
  (cd "$WORK/$n" && wine "$VOKRA_WIN_BUILD/vokra.exe" mod make \
    "$folder original" "$folder modded" "$picture.vokramod") \
    >"$WORK/make.log" 2>&1 ||
    fail "$folder: vokra.exe mod make with $picture.256 failed: $(cat "$WORK/make.log")"
  (cd "$game" && wine "$VOKRA_WIN_BUILD/vokra.exe" mod apply \
    "$(windows_path "$WORK/$n/$picture.vokramod")" &&
    wine "$VOKRA_WIN_BUILD/vokra.exe" mod list) >"$WORK/apply.log" 2>&1 ||
    fail "$folder: vokra.exe mod apply of $picture failed: $(cat "$WORK/apply.log")"
  cmp "$game/$picture.256" "$WORK/$n/$folder modded/$picture.256" ||
    fail "$folder: the mod did not change $picture.256"
  grep -qF "intact: picture $picture" "$WORK/apply.log" ||
    fail "$folder: vokra.exe mod list said: $(cat "$WORK/apply.log")"

  # A package cut short, and one missing, named as they were typed.
  head -c 300 "$package" >"$WORK/$n/cut $file"
  for name in "cut $file" "gone $file"; do
    (cd "$WORK/$n" && wine "$VOKRA_WIN_BUILD/vokra.exe" mod show "$name") \
      >"$WORK/show.log" 2>&1 && fail "$folder: mod show of $name succeeded"
    grep -qF "vokra: mod show: $name" "$WORK/show.log" ||
      fail "$folder: mod show of $name said: $(cat "$WORK/show.log")"
  done
done
echo "ok: Latin, Greek and Cyrillic names in folders, packages, mods, clips and pictures"
