#!/usr/bin/env bash
# README.md as the Windows zip holds it, on standard output: for players
# and modders, who have the .exe files beside it and no checkout. Leaves
# out the contributors' part and the blocks marked "source only" (how to
# build, which tests cover what), names the programs as they are there and
# ends its lines as Windows does.
set -euo pipefail
awk '/^## For contributors$/ { skip = 1 } /^## Licence$/ { skip = 0 }
  /^<!-- source only -->$/ { source = 1; next }
  /^<!-- end source only -->$/ { source = 0; next }
  !skip && !source' "$1" |
  sed -E 's#build/(vokra-script|vokra-mkgame|vokra-editor|vokra)\b#\1.exe#g
    s#build/demo-game#demo-game#g
    s/$/\r/'
