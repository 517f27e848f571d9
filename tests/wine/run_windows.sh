#!/usr/bin/env bash
# Runs one program of the Windows build under Wine: run_windows.sh EXE ARGS...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine_env.bash"
keep_wine_server
exe="$1"
shift
cd "$(mktemp -d)"
trap 'rm -rf "$PWD"' EXIT
exec wine "$VOKRA_WIN_BUILD/$exe" "$@"
