#!/usr/bin/env bash
# vokra-mkgame and vokra-script answer --help and --version on standard
# output and write nothing; an argument that looks like an option but is
# not one is refused, not taken as a directory to fill. vokra refuses
# --register off Windows.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# program | argument | status | what standard output starts with | stderr
cases=(
  "vokra-mkgame|--help|0|usage: vokra-mkgame DIR|"
  "vokra-mkgame|-h|0|usage: vokra-mkgame DIR|"
  "vokra-mkgame|--version|0|vokra-mkgame v|"
  "vokra-mkgame|-demo|2||vokra-mkgame: unknown option -demo"
  "vokra-mkgame|--out=x|2||vokra-mkgame: unknown option --out=x"
  "vokra-script|--help|0|usage: vokra-script [--dir DIR]|"
  "vokra-script|--version|0|vokra-script v|"
  "vokra-script|--bogus|2||vokra-script: unknown option --bogus"
)
# Registering the file type is for Windows (tests/wine/vokra_register.sh).
if [ "${VOKRA_WINDOWS:-}" != 1 ]; then
  cases+=(
    "vokra|--register|1||vokra: --register: this is for Windows"
    "vokra|--unregister|1||vokra: --unregister: this is for Windows"
  )
fi
for c in "${cases[@]}"; do
  IFS='|' read -r program arg want_status want_out want_err <<<"$c"
  mkdir "$work/cwd"
  set +e
  (cd "$work/cwd" && timeout 20 "$VOKRA_BUILD/$program" "$arg" \
    >"$work/out" 2>"$work/err")
  status=$?
  set -e
  left="$(ls -A "$work/cwd")"
  if [ "$status" != "$want_status" ] || [ -n "$left" ] ||
    { [ -n "$want_out" ] && ! head -n1 "$work/out" | grep -qF -- "$want_out"; } ||
    { [ -n "$want_err" ] && ! grep -qF -- "$want_err" "$work/err"; }; then
    echo "FAIL: $program $arg: status $status, wrote '$left'," \
      "stdout: $(head -n2 "$work/out"), stderr: $(cat "$work/err")"
    failed=1
  fi
  # The version names the build as the editor's does.
  if [ "$arg" = --version ] && ! sed -n 2p "$work/out" | grep -q '^build '; then
    echo "FAIL: $program --version: no build line: $(cat "$work/out")"
    failed=1
  fi
  rm -rf "$work/cwd"
done

# A directory named with a leading '-' is still reachable as ./-name.
mkdir "$work/cwd"
(cd "$work/cwd" && "$VOKRA_BUILD/vokra-mkgame" ./-demo)
[ -f "$work/cwd/-demo/SPRITE.DAT" ] ||
  { echo "FAIL: ./-demo holds no demo game"; failed=1; }

[ "$failed" = 0 ] && echo "every option case answered as expected"
exit "$failed"
