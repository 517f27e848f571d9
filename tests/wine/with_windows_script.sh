#!/usr/bin/env bash
# Runs a Linux end-to-end test (a scripted case or a test script) with the
# Windows vokra-script.exe under Wine in place of the Linux one: the same
# output lines and the same frames as on Linux, on Windows file semantics.
#   with_windows_script.sh tests/e2e/cases/NAME.vks
#   with_windows_script.sh tests/e2e/test_NAME.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine_env.bash"
keep_wine_server
test_file="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"

shim="$(mktemp -d)"
trap 'rm -rf "$shim"' EXIT
ln -s "$VOKRA_BUILD/vokra-mkgame" "$shim/vokra-mkgame"
cat >"$shim/vokra-script" <<SCRIPT
#!/usr/bin/env bash
source "$here/wine_env.bash"
args=()
while [ \$# -gt 0 ]; do
  case "\$1" in
    --dir) args+=(--dir "\$(windows_path "\$2")"); shift 2 ;;
    --screen|--os) args+=("\$1" "\$2"); shift 2 ;;
    -*) args+=("\$1"); shift ;;
    *) args+=("\$(windows_path "\$1")"); shift ;;
  esac
done
exec wine "$VOKRA_WIN_BUILD/vokra-script.exe" "\${args[@]}"
SCRIPT
chmod +x "$shim/vokra-script"
# vokra takes Unix paths as they are: Wine finds them through the drive it
# maps to /.
cat >"$shim/vokra" <<SCRIPT
#!/usr/bin/env bash
source "$here/wine_env.bash"
exec wine "$VOKRA_WIN_BUILD/vokra.exe" "\$@"
SCRIPT
chmod +x "$shim/vokra"
export VOKRA_WINDOWS=1
case "$test_file" in
  *.vks) VOKRA_BUILD="$shim" bash "$VOKRA_SOURCE/tests/e2e/run_case.sh" "$test_file" ;;
  *) VOKRA_BUILD="$shim" bash "$test_file" ;;
esac
