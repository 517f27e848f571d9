# Sourced by the Wine tests: the Windows build's programs under Wine, with a
# prefix of their own inside the Windows build directory, asking nothing.
: "${VOKRA_WIN_BUILD:?VOKRA_WIN_BUILD must name the Windows build directory}"
export WINEPREFIX="${WINEPREFIX:-$VOKRA_WIN_BUILD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The shared prefix's server and its session's processes, started holding
# none of the caller's pipes and kept for half a minute between programs: a
# program's captured output then ends when the program does, not seconds
# later when a server it started would exit. Where a server runs already,
# the new one gives way at once. For the tests that run programs in that
# prefix (the window tests have prefixes of their own).
keep_wine_server() {
  [ -z "${VOKRA_WINE_SERVER:-}" ] || return 0
  (setsid wineserver -f -p 30 </dev/null >/dev/null 2>&1 &)
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  export VOKRA_WINE_SERVER=1
}

# The Windows name of a Unix path, through the drive Wine maps to /.
windows_path() {
  local path
  path="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  printf 'Z:%s' "${path//\//\\}"
}
