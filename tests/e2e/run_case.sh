#!/usr/bin/env bash
# Runs one scripted case: a fresh demo game directory, the case's setup
# lines, vokra-script, then its output lines and every frame it shot
# compared with the expected ones by pixels and palette (tests/e2e/frames.py
# reads the tests/golden store, where each distinct frame is kept once).
# VOKRA_UPDATE_GOLDEN=1 rewrites them; with VOKRA_GOLDEN_STAGE set (./dev
# golden) the frames go to that folder, to be stored by one pass at the end.
#
# Case file directives (comment lines at the top):
#   # options: ARGS        extra vokra-script options
#   # setup: SHELL LINE    run in the game directory before the script
#   # status: N            expected exit status (default 0)
#   # check: SHELL LINE    run in the game directory afterwards; must succeed
#                          (the untouched demo directory is ../original)
set -euo pipefail
case_file="$1"
name="$(basename "$case_file" .vks)"
src_dir="$(cd "$(dirname "$case_file")" && pwd)"
golden="$VOKRA_SOURCE/tests/golden"
expected_out="$src_dir/$name.out"
frames="$(dirname "${BASH_SOURCE[0]}")/frames.py"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/shots"
cp -r "$VOKRA_TEST_GAME" "$work/game"
cp -r "$work/game" "$work/original"

options=()
status_expected=0
while IFS= read -r line; do
  case "$line" in
    "# options: "*) read -r -a more <<<"${line#\# options: }"; options+=("${more[@]}") ;;
    "# setup: "*) (cd "$work/game" && bash -c "${line#\# setup: }") ;;
    "# status: "*) status_expected="${line#\# status: }" ;;
  esac
done <"$case_file"

set +e
(cd "$work/shots" && "$VOKRA_BUILD/vokra-script" --dir "$work/game" \
  "${options[@]}" "$case_file") >"$work/out.txt" 2>"$work/err.txt"
status=$?
set -e
# The game directory's path (as the program names it, on Linux or under
# Wine) is the same word in every run's output.
/usr/bin/python3 - "$work/out.txt" "$work/game" <<'PY'
import sys
out, game = sys.argv[1], sys.argv[2]
text = open(out, encoding="latin-1").read()
for form in (game, "Z:" + game.replace("/", "\\")):
    text = text.replace(form, "GAME-DIR")
open(out, "w", encoding="latin-1").write(text)
PY

failed=0
while IFS= read -r line; do
  case "$line" in
    "# check: "*)
      if ! (cd "$work/game" && bash -c "${line#\# check: }"); then
        echo "check failed: ${line#\# check: }"; failed=1
      fi ;;
  esac
done <"$case_file"
# Every shot the case asks for must have been taken: a program that ended
# early would otherwise pass unnoticed.
while read -r verb file _; do
  if [ "$verb" = shot ] && [ ! -f "$work/shots/$file" ]; then
    echo "the script's shot $file was not taken"; failed=1
  fi
done <"$case_file"
if [ "$status" != "$status_expected" ]; then
  echo "exit status $status, expected $status_expected"; cat "$work/err.txt"
  failed=1
fi

if [ "${VOKRA_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/out.txt" "$expected_out"
  stage="${VOKRA_GOLDEN_STAGE:-$work/stage}"
  rm -rf "$stage/$name"
  mkdir -p "$stage/$name"
  if compgen -G "$work/shots/*.bmp" >/dev/null; then
    cp "$work/shots/"*.bmp "$stage/$name/"
  fi
  if [ -z "${VOKRA_GOLDEN_STAGE:-}" ]; then
    /usr/bin/python3 "$frames" update "$golden" "$stage"
  fi
  exit $failed
fi

if ! diff -u "$expected_out" "$work/out.txt"; then
  echo "output lines differ"; failed=1
fi
# Frames differing from the expected ones are kept, with the expected frame
# and a diff image, in e2e-failures/CASE of the build.
/usr/bin/python3 "$frames" check "$golden" "$name" "$work/shots" "$VOKRA_BUILD/e2e-failures/$name" ||
  failed=1
exit $failed
