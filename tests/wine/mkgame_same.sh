#!/usr/bin/env bash
# vokra-mkgame.exe writes the same demo game directory, byte for byte, as
# the Linux vokra-mkgame.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine_env.bash"
keep_wine_server
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$VOKRA_BUILD/vokra-mkgame" "$work/linux" >/dev/null
wine "$VOKRA_WIN_BUILD/vokra-mkgame.exe" "$(windows_path "$work/windows")" >/dev/null
if ! diff -r "$work/linux" "$work/windows"; then
  echo "FAIL: the Windows demo directory differs"
  exit 1
fi
echo "the same $(ls "$work/linux" | wc -l) files"
