#!/usr/bin/env bash
# wine-run.sh <prefix> <wine> <program> [arguments...]
#
# Runs a Windows program under Wine in the prefix <prefix>, quietly unless
# WINEDEBUG is set, on the display of the prefix's Wine session
# (scripts/wine-session.sh) when one runs. A build's <build>/wine-run calls this
# with its own prefix and Wine.
#
# Wine, once in a long while, fails to start a program at all: its loader then
# hands the program to start.exe, which prints "Application could not be
# started, ..." and exits 1 before any code of the program has run. Such a start
# is tried again, up to three times in all, so that a test reports what the
# program did rather than a hiccup of Wine. The program's output, its exit
# status and the signals sent to this script's process group pass through as
# they are.
set -uo pipefail

prefix="$1"
wine="$2"
shift 2

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [[ -s "${prefix%/}.display" ]]; then
    DISPLAY="$(cat "${prefix%/}.display")"
    export DISPLAY
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
errors="$work/errors"
mkfifo "$work/pipe"

status=0
for attempt in 1 2 3; do
    # Standard error goes through tee, which keeps a copy to look at afterwards.
    # The copy must outlive an interrupt sent to the whole process group, or the
    # program's last words (its message on Ctrl+C) would be lost.
    (trap '' INT TERM HUP && exec tee "$errors" <"$work/pipe" >&2) &
    tee=$!
    "$wine" "$@" 2>"$work/pipe"
    status=$?
    wait "$tee"
    if [[ $status -ne 1 ]] || ! grep -q '^Application could not be started' "$errors"; then
        break
    fi
    echo "wine-run: Wine could not start $1 (attempt $attempt of 3)" >&2
done
exit "$status"
