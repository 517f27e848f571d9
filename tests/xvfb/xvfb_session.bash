# The window tests' session with the SDL editor, for what sources it by
# this name (bench/xvfb_window.sh); the tests themselves source
# tests/window/session.bash.
VOKRA_SOURCE="${VOKRA_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
VOKRA_WINDOW_SYSTEM=xvfb
source "$VOKRA_SOURCE/tests/window/session.bash"
expect_window_at() { wait_for_window_at "$@"; }
