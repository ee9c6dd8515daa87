#!/usr/bin/env bash
# scripts/wine-run.sh with a stand-in for Wine that fails to start the program a
# given number of times the way Wine does (start.exe's message, exit 1) before
# running it: a failed start is tried again, up to three times in all, and a
# program that ran is never run twice, whatever its exit status.
#
# Usage: wine_run_test.sh <scripts/wine-run.sh>
set -euo pipefail

wine_run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cat >"$work/wine" <<'STANDIN'
#!/usr/bin/env bash
# Fails to start $FAILED_STARTS times, then "runs" the program: prints its
# arguments and a note, and exits $PROGRAM_STATUS.
starts=$(( $(cat "$STARTS_FILE" 2>/dev/null || echo 0) + 1 ))
echo "$starts" >"$STARTS_FILE"
if (( starts <= FAILED_STARTS )); then
    echo "Application could not be started, or no application associated with the specified file." >&2
    echo "ShellExecuteEx failed: Internal error." >&2
    exit 1
fi
echo "ran $*"
echo "a note on standard error" >&2
exit "$PROGRAM_STATUS"
STANDIN
chmod +x "$work/wine"

# failed starts | the program's status | expected starts | expected status
cases=(
    "0 0 1 0"
    "0 1 1 1"
    "2 5 3 5"
    "3 0 3 1"
)
for case in "${cases[@]}"; do
    read -r failed status expected_starts expected_status <<<"$case"
    rm -f "$work/starts"
    result=0
    STARTS_FILE="$work/starts" FAILED_STARTS=$failed PROGRAM_STATUS=$status \
        "$wine_run" "$work/prefix" "$work/wine" program.exe "an argument" \
        >"$work/out" 2>"$work/err" || result=$?
    starts=$(cat "$work/starts")
    if [[ $starts -ne $expected_starts || $result -ne $expected_status ]]; then
        echo "FAIL ($case): $starts start(s) and exit $result," \
            "expected $expected_starts and $expected_status; stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    elif [[ $expected_starts -gt $failed ]] &&
        { [[ "$(cat "$work/out")" != "ran program.exe an argument" ]] ||
            ! grep -qx "a note on standard error" "$work/err"; }; then
        echo "FAIL ($case): the program's output did not pass through:" \
            "stdout '$(cat "$work/out")', stderr '$(cat "$work/err")'"
        failures=$((failures + 1))
    fi
done

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "wine-run: failed starts tried again, programs that ran never run twice"
