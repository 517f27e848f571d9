#!/usr/bin/env bash
# end_wine_server.sh: after the Wine tests, ends the shared prefix's server
# and its session's processes, which would otherwise stay (Wine's services
# keep a server they started alive) and take the machine's time for good.
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.bash"
wineserver -k 2>/dev/null || true
