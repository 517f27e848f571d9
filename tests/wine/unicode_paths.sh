#!/usr/bin/env bash
# Names in Latin, Greek and Cyrillic letters on Windows, where argv and the
# C runtime's narrow file names are in the code page: a package dropped on
# vokra.exe in a game folder so named, with such a file name, mod name and
# author, applies; vokra-script.exe started in such a folder writes a shot
# named relative to it, the same, byte for byte, as the Linux one's.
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

# folder | package file | mod name | author
cases=(
  "Fußball Spiel|Größer Titel.vokramod|Neuer Titel für Köln|Jürgen Weiß"
  "Ποδόσφαιρο παιχνίδι|Νέος τίτλος.vokramod|Νέος τίτλος|Γιώργος Παπαδόπουλος"
  "Футбол игра|Новый титул.vokramod|Новый титул|Дмитрий Козлов"
)
printf 'shot кадр-Ωμέγα-ß.bmp\n' >"$WORK/shot.script"
(cd "$WORK" && "$VOKRA_BUILD/vokra-script" --dir original shot.script) \
  >/dev/null || fail "the Linux vokra-script failed"
mv "$WORK/кадр-Ωμέγα-ß.bmp" "$WORK/linux-shot.bmp"
wait_for_wine_desktop
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r folder file name author <<<"$c"
  n=$((n + 1))
  mkdir -p "$WORK/$n"
  game="$WORK/$n/$folder"
  package="$WORK/$n/$file"
  cp -r "$WORK/original" "$game"
  "$VOKRA_BUILD/vokra" mod make "$WORK/original" "$WORK/modded" "$package" \
    --name "$name" --author "$author" >/dev/null || fail "vokra mod make failed"

  # Dropped, as Explorer starts it: the current directory elsewhere.
  cp "$VOKRA_WIN_BUILD/vokra.exe" "$game/vokra.exe"
  (cd "$WORK" && exec wine "$game/vokra.exe" "$(windows_path "$package")") \
    >"$WORK/editor.log" 2>&1 &
  EDITOR_PID=$!
  answer "vokra: apply a mod" Return
  answer "vokra: mod applied" Return
  expect_editor_exit 0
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
done
echo "ok: Latin, Greek and Cyrillic names in folders, packages and mods"
