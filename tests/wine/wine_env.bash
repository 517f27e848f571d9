# Sourced by the Wine tests: the Windows build's programs under Wine, with a
# prefix of their own inside the Windows build directory, asking nothing.
: "${VOKRA_WIN_BUILD:?VOKRA_WIN_BUILD must name the Windows build directory}"
export WINEPREFIX="${WINEPREFIX:-$VOKRA_WIN_BUILD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The Windows name of a Unix path, through the drive Wine maps to /.
windows_path() {
  local path
  path="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  printf 'Z:%s' "${path//\//\\}"
}
