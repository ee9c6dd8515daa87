#!/usr/bin/env bash
# wine-session.sh start|stop <prefix>
#
# Starts or stops the Wine session that the tests of a Windows build run in: a
# virtual X server (Xvfb) for the windows of the Windows programs, and a
# persistent wineserver for the prefix (created and booted on first use), so that
# every test program starts in a fraction of a second instead of seconds.
#
# The X server picks a free display number itself (-displayfd) and runs with
# -noreset (one that resets when its last client leaves refuses the next
# program's connection meanwhile); <prefix>.display holds the number for the
# build's wine-run, which sets DISPLAY from it, and <prefix>.xvfb-pid its process.
# Without Xvfb the session starts without a display, and windows cannot open.
#
# Neither the servers nor the programs that booting leaves running may hold on to
# the caller's output: ctest waits until every holder of its pipes has closed
# them, and would hang until the session ends. Everything goes to <prefix>.log.
set -euo pipefail

action="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers
log="${WINEPREFIX%/}.log"
displayFile="${WINEPREFIX%/}.display"
pidFile="${WINEPREFIX%/}.xvfb-pid"

# Stops the X server this script started, if it still runs.
stop_display() {
    if [[ -s "$pidFile" ]]; then
        local pid
        pid="$(cat "$pidFile")"
        if [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == Xvfb ]]; then
            kill "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$pidFile" "$displayFile"
}

start_display() {
    if ! command -v Xvfb >/dev/null; then
        echo "wine-session: Xvfb is not installed; the session has no display" | tee -a "$log" >&2
        return
    fi
    local numberFile="$displayFile.number"
    rm -f "$numberFile"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp \
        3>"$numberFile" </dev/null >>"$log" 2>&1 &
    echo $! >"$pidFile"
    local tries
    for ((tries = 0; tries < 100; ++tries)); do
        [[ -s "$numberFile" ]] && break
        sleep 0.1
    done
    local number
    number="$(head -n 1 "$numberFile" 2>/dev/null || true)"
    rm -f "$numberFile"
    if [[ -z "$number" ]]; then
        echo "wine-session: Xvfb did not start (see $log)" >&2
        stop_display
        exit 1
    fi
    echo ":$number" >"$displayFile"
    export DISPLAY=":$number"
}

case "$action" in
start)
    mkdir -p "$WINEPREFIX"
    wineserver -k </dev/null >>"$log" 2>&1 || true # a session left from an aborted run
    stop_display
    start_display
    wineserver -p </dev/null >>"$log" 2>&1
    wine wineboot --init </dev/null >>"$log" 2>&1
    # No window manager runs on the virtual display: top-level windows that Wine
    # left to one would wait seconds for it each time they close.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$log" 2>&1
    ;;
stop)
    wineserver -k </dev/null >>"$log" 2>&1 || true
    stop_display
    ;;
*)
    echo "usage: wine-session.sh start|stop <prefix>" >&2
    exit 2
    ;;
esac
