#!/usr/bin/env bash
# wine-session.sh start|stop <prefix>
#
# Starts or stops the Wine session that the tests of a Windows build run in: a
# persistent wineserver for the prefix (created and booted on first use), so that
# every test program starts in a fraction of a second instead of seconds.
#
# Neither the server nor the programs that booting leaves running may hold on to
# the caller's output: ctest waits until every holder of its pipes has closed
# them, and would hang until the session ends. Everything goes to <prefix>.log.
set -euo pipefail

action="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers
log="${WINEPREFIX%/}.log"

case "$action" in
start)
    mkdir -p "$WINEPREFIX"
    wineserver -k </dev/null >>"$log" 2>&1 || true # a session left from an aborted run
    wineserver -p </dev/null >>"$log" 2>&1
    wine wineboot --init </dev/null >>"$log" 2>&1
    ;;
stop)
    wineserver -k </dev/null >>"$log" 2>&1 || true
    ;;
*)
    echo "usage: wine-session.sh start|stop <prefix>" >&2
    exit 2
    ;;
esac
