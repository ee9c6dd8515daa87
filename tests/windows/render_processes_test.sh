#!/usr/bin/env bash
# quenby-render.exe run as a Windows user runs it, under Wine, with the render
# fixture effect as a DLL:
# 1. every path in UTF-8 outside any code page (folders, inputs, outputs, the
#    plug-in, the plots and the JSON file) through the command line, in a batch
#    on three threads: each output equals its input (the fixture passes audio
#    unchanged and removes its latency), and nothing else is left;
# 2. a render stopped with Ctrl+C (Wine turns SIGINT into the console's Ctrl+C)
#    exits 130 and leaves no file behind;
# 3. a crash inside the plug-in (an access violation) and an abort there exit 1,
#    name the plug-in, and leave no file behind.
#
# Usage: render_processes_test.sh <wine-run> <quenby-render.exe> <render_fixture_effect.dll>
set -euo pipefail

wine_run=$1 renderer=$2 fixture_dll=$3
# Wine reads the command line's bytes in the locale's character set.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Files in a folder other than those named.
others() {
    local folder=$1 name
    shift
    for name in "$folder"/*; do
        [[ -e $name ]] || continue
        local keep=
        for known in "$@"; do
            [[ $(basename "$name") == "$known" ]] && keep=1
        done
        [[ -n $keep ]] || echo "$(basename "$name")"
    done
}

home="$work/Ünïcødé ♫"
mkdir -p "$home/plug-ins ✓" "$home/in"
plugin="$home/plug-ins ✓/fixture ☃.dll"
cp "$fixture_dll" "$plugin"

# 1. UTF-8 everywhere, three renders at once.
"$wine_run" "$renderer" --generate-demo "$home/démo.wav" --seconds 2 >/dev/null ||
    fail "--generate-demo into $home"
names=("a ü.wav" "b ß.wav" "c ∂.wav")
for name in "${names[@]}"; do
    cp "$home/démo.wav" "$home/in/$name"
done
if "$wine_run" "$renderer" --no-progress --plugin "$plugin" -j 3 -o "$home/out ✓" \
    --plot "$home/plots ✓" --json "$home/run ✓.json" \
    "$home/in/${names[0]}" "$home/in/${names[1]}" "$home/in/${names[2]}" >"$work/batch.out" 2>&1; then
    for name in "${names[@]}"; do
        cmp -s "$home/in/$name" "$home/out ✓/$name" || fail "out ✓/$name differs from its input"
        [[ -s "$home/plots ✓/${name%.wav}.png" ]] || fail "no plot plots ✓/${name%.wav}.png"
    done
    [[ $(grep -o '"status": "ok"' "$home/run ✓.json" | wc -l) -eq 3 ]] ||
        fail "the JSON file lacks three successes: $(cat "$home/run ✓.json")"
    left=$(others "$home/out ✓" "${names[@]}")
    [[ -z $left ]] || fail "left in out ✓: $left"
else
    fail "the batch failed: $(cat "$work/batch.out")"
fi

# 2 and 3: runs that stop part-way. The fixture stalls (or fails) at frame 30000
# of 88200, once the output's temporary file exists.
in="$home/démo.wav"
out="$home/out.wav"
sigabrt=22 # Windows' number
run_stopped() {
    local behaviour=$1
    RENDER_FIXTURE=$behaviour setsid "$wine_run" "$renderer" --no-progress --plugin "$plugin" \
        "$in" "$out" >"$work/run.out" 2>&1 &
    local pid=$!
    if [[ $behaviour == stall@* ]]; then
        local tries=0
        until compgen -G "$home/out.wav.partial-*" >/dev/null || ((tries++ > 300)); do
            sleep 0.1
        done
        kill -INT -- "-$pid"
    fi
    local status=0
    wait "$pid" || status=$?
    echo "$status"
}
check_stopped() {
    local behaviour=$1 expected_status=$2 expected_message=$3 status
    status=$(run_stopped "$behaviour")
    [[ $status -eq $expected_status ]] ||
        fail "$behaviour: exit $status, expected $expected_status: $(cat "$work/run.out")"
    if [[ -n $expected_message ]] && ! grep -qF "$expected_message" "$work/run.out"; then
        fail "$behaviour: no '$expected_message' in: $(cat "$work/run.out")"
    fi
    left=$(others "$home" "plug-ins ✓" in "démo.wav" "out ✓" "plots ✓" "run ✓.json")
    [[ -z $left ]] || fail "$behaviour: left behind: $left"
}
check_stopped stall@30000 130 ""
check_stopped crash@30000 1 "fixture ☃.dll crashed with an access violation"
check_stopped "signal=$sigabrt@30000" 1 "crashed with an abort"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "quenby-render.exe: UTF-8 paths, batches, stops and crashes as on Linux"
