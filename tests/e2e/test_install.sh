#!/usr/bin/env bash
# Only on POSIX systems: it installs the Linux build.
# cmake --install puts the four programs in bin/, the desktop entry and
# the icon in share/, a manual page for each program in share/man and the
# licence where Debian keeps it; the installed editor answers --version
# with the project's version, which the pages name too; the entry and the
# pages are valid.
# Not under the sanitizers: it checks the installed files.
set -euo pipefail
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$VOKRA_BUILD" --prefix "$prefix" >/dev/null
failed=0
for f in bin/vokra-editor bin/vokra-script bin/vokra-mkgame bin/vokra \
  share/applications/vokra-editor.desktop \
  share/icons/hicolor/scalable/apps/vokra-editor.svg \
  share/man/man1/vokra-editor.1 share/man/man1/vokra-script.1 \
  share/man/man1/vokra-mkgame.1 share/man/man1/vokra.1 \
  share/doc/vokra-editor/copyright; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; failed=1; }
done
# The version is the CMake project's: the programs and the pages say it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$VOKRA_BUILD/CMakeCache.txt")"
[ -n "$version" ] || { echo "the build has no project version"; failed=1; }
[ "$(env -u DISPLAY "$prefix/bin/vokra-editor" --version | head -1)" = "vokra-editor v$version" ] ||
  { echo "the installed editor does not answer --version with $version"; failed=1; }
[ "$("$prefix/bin/vokra" --version | head -1)" = "vokra v$version" ] ||
  { echo "the installed vokra does not answer --version with $version"; failed=1; }
desktop-file-validate "$prefix/share/applications/vokra-editor.desktop" ||
  failed=1
grep -qx 'Exec=vokra-editor %f' "$prefix/share/applications/vokra-editor.desktop" ||
  { echo "the desktop entry does not start vokra-editor"; failed=1; }
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
  "$prefix/share/icons/hicolor/scalable/apps/vokra-editor.svg" ||
  { echo "the icon is not well-formed SVG"; failed=1; }
for page in "$prefix"/share/man/man1/*.1; do
  head -1 "$page" | grep -q "\"vokra-editor $version\"" ||
    { echo "$(basename "$page") does not name version $version"; failed=1; }
  # Warnings of the page formatter are failures here.
  warnings="$(groff -man -ww -z "$page" 2>&1)"
  [ -z "$warnings" ] || { echo "$(basename "$page"): $warnings"; failed=1; }
  [ "$(groff -man -Tascii -P-cbou "$page" 2>/dev/null | grep -c "^NAME$")" = 1 ] ||
    { echo "$(basename "$page") has no NAME section"; failed=1; }
done
# The README of the Windows zip is for players and modders there: the
# programs by their .exe names, nothing of a checkout (./dev, tests/,
# build/, the contributors' part), Windows line ends.
win_readme="$prefix/windows-README.md"
bash "$VOKRA_SOURCE/packaging/windows/readme.sh" "$VOKRA_SOURCE/README.md" \
  >"$win_readme" || { echo "the Windows README cannot be made"; failed=1; }
for leak in './dev' 'tests/' 'build/' 'build-win' '## For contributors' \
  'source only'; do
  if grep -qF -- "$leak" "$win_readme"; then
    echo "the Windows README shows $leak: $(grep -nF -- "$leak" "$win_readme" | head -3)"
    failed=1
  fi
done
for kept in 'vokra-script.exe --dir' 'vokra-mkgame.exe DIR' '## Keys' \
  '## Licence'; do
  grep -qF -- "$kept" "$win_readme" ||
    { echo "the Windows README lacks $kept"; failed=1; }
done
[ "$(grep -vc $'\r$' "$win_readme")" = 0 ] ||
  { echo "the Windows README has lines without a Windows line end"; failed=1; }
rm -f "$win_readme"
[ "$failed" = 0 ] && echo "installed: $(cd "$prefix" && find . -type f | wc -l) files"
exit "$failed"
