#!/usr/bin/env bash
# The README's pitch step names the file F2 writes: each "pitchN-TYPE.bmp
# when TYPE is shown" it gives is what F2 writes with that type shown, and
# the type the mode opens on is the one it says.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
readme="$VOKRA_SOURCE/README.md"
failed=0
# The types in the order keypad + steps through them, from the one shown
# first.
types=(frozen muddy wet soft normal dry hard)
claims="$(tr '\n' ' ' <"$readme" | tr -s ' ' |
  grep -oE 'pitch1-[a-z]+\.bmp when [a-z]+ is shown( \(as it is when the mode opens\))?')" || true
[ -n "$claims" ] || { echo "FAIL: the README names no file F2 writes for a type"; exit 1; }
while IFS= read -r claim; do
  file="${claim%% *}"
  type="$(echo "$claim" | sed -E 's/.* when ([a-z]+) is shown.*/\1/')"
  steps=-1
  for i in "${!types[@]}"; do [ "${types[$i]}" = "$type" ] && steps=$i; done
  [ "$steps" -ge 0 ] || { echo "FAIL: '$claim': no type $type"; failed=1; continue; }
  case "$claim" in *"when the mode opens"*) steps=0 ;; esac
  rm -rf "$work/game" && cp -r "$VOKRA_TEST_GAME" "$work/game"
  { echo "key F7"; for ((k = 0; k < steps; k++)); do echo "key Add"; done
    echo "key F2"; } >"$work/case.vks"
  (cd "$work" && timeout 20 "$VOKRA_BUILD/vokra-script" --dir "$work/game" \
    "$work/case.vks" >/dev/null)
  written="$(cd "$work/game" && ls pitch1-*.bmp 2>/dev/null | tr '\n' ' ')"
  if [ "$written" != "$file " ]; then
    echo "FAIL: '$claim': F2 wrote '$written' after $steps steps"
    failed=1
  fi
done <<<"$claims"
[ "$failed" = 0 ] && echo "every pitch file the README names is what F2 writes"
exit "$failed"
