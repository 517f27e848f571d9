#!/usr/bin/env bash
# vokra.exe under Wine writes the same files, byte for byte, as the Linux
# vokra: a kit's sheet as PNG and its JSON, the game files after that sheet
# comes back recoloured, a replay's start as an animated PNG and a GIF, and
# palette files of every kind.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine_env.bash"
keep_wine_server
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$VOKRA_BUILD/vokra-mkgame" "$work/game" >/dev/null
cp -r "$work/game" "$work/linux"
cp -r "$work/game" "$work/windows"
mkdir "$work/out-linux" "$work/out-windows"

run_both() {  # ARGS with @GAME@ and @OUT@ for the game and the output folder
  local linux=() windows=()
  for a in "$@"; do
    linux+=("$(sed "s|@GAME@|$work/linux|; s|@OUT@|$work/out-linux|" <<<"$a")")
    windows+=("$(sed "s|@GAME@|$work/windows|; s|@OUT@|$work/out-windows|" <<<"$a")")
  done
  "$VOKRA_BUILD/vokra" "${linux[@]}" >/dev/null
  wine "$VOKRA_WIN_BUILD/vokra.exe" "${windows[@]}" >/dev/null
}

run_both --game @GAME@ sheet export team1,bench @OUT@/kit.png
run_both --game @GAME@ clip cup.rpl @OUT@/cup.png --to 1.5 --scale 2
run_both --game @GAME@ clip goals.hil @OUT@/goals.gif --to 1.5
# The same recoloured sheet into both games.
/usr/bin/python3 - "$work/out-linux/kit.png" "$work/recoloured.png" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.putdata([11 if v == 10 else v for v in im.getdata()])
im.save(sys.argv[2])
PY
cp "$work/recoloured.png" "$work/out-linux/recoloured.png"
cp "$work/recoloured.png" "$work/out-windows/recoloured.png"
sed 's/"kit.png"/"recoloured.png"/' "$work/out-linux/kit.json" >"$work/out-linux/recoloured.json"
cp "$work/out-linux/recoloured.json" "$work/out-windows/recoloured.json"
run_both --game @GAME@ sheet import @OUT@/recoloured.png
# Palette files: no line ending of Windows' own creeps in.
run_both --game @GAME@ palette export sprites @OUT@/sprites.gpl --background 7
run_both --game @GAME@ palette export picture stad @OUT@/stad.pal
run_both --game @GAME@ palette export pitch wet @OUT@/wet.act
run_both --game @GAME@ palette export pitch 6 @OUT@/hard.hex

# JSON lines end the same way on both systems.
for f in "$work/out-windows"/*.json; do tr -d '\r' <"$f" >"$f.lf" && mv "$f.lf" "$f"; done
status=0
for f in kit.png kit.json cup.png goals.gif sprites.gpl stad.pal wet.act hard.hex; do
  [ -s "$work/out-windows/$f" ] || { echo "FAIL: vokra.exe wrote no $f"; status=1; }
done
diff -r "$work/out-linux" "$work/out-windows" || { echo "FAIL: the outputs differ"; status=1; }
diff -r "$work/linux" "$work/windows" || { echo "FAIL: the game files differ"; status=1; }
cmp -s "$work/linux/TEAM1.DAT" "$work/game/TEAM1.DAT" &&
  { echo "FAIL: the recoloured sheet changed nothing"; status=1; }
[ "$status" = 0 ] && echo "the same files from vokra and vokra.exe"
exit "$status"
