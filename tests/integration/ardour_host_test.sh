#!/usr/bin/env bash
# Loads our plug-ins into a real host, Ardour 7, and checks what it saw.
#
# 1. Ardour's VST 2 scanner loads each plug-in, queries it and writes a cache
#    entry (it rejects plug-ins it cannot use); the entry must carry our name,
#    unique id, 2 inputs, 2 outputs and replacing processing.
# 2. A headless Ardour session (Lua interpreter, dummy audio backend) inserts
#    each plug-in on a stereo track and reads its parameters back.
#
# Usage: ardour_host_test.sh <plugin.so> <effect name> <four-character unique id> [...]
# Exit 77 (skipped) when Ardour is not installed.
set -euo pipefail

ardour_lib=/usr/lib/ardour7
scanner=$ardour_lib/ardour-vst-scanner
lua=$(command -v ardour7-lua || true)
if [[ ! -x $scanner || -z $lua ]]; then
    echo "Ardour 7 is not installed (Debian package 'ardour'); skipping"
    exit 77
fi

# Ardour keeps its scan results in the user's cache folder, one file per
# plug-in path; the plug-ins are scanned from a fresh folder of our own, and
# the entries made for it are removed again at the end.
work=$(mktemp -d)
cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/ardour7/vst
cleanup() {
    grep -l -s "binary=\"$work/" "$cache_dir"/*.v2i | xargs -r rm -f
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/vst"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

expect_attribute() { # <cache text> <attribute> <value>
    if ! grep -q "$2=\"$3\"" <<<"$1"; then
        fail "Ardour recorded no $2=\"$3\" for $plugin"
    fi
}

# The unique id as the number a host shows: first character in the top byte.
four_char_number() {
    local code=$1 number=0 i
    for i in 0 1 2 3; do
        number=$(((number << 8) | $(printf '%d' "'${code:i:1}")))
    done
    echo "$number"
}

while [[ $# -ge 3 ]]; do
    plugin=$1 name=$2 id=$(four_char_number "$3")
    shift 3
    cp "$plugin" "$work/vst/"
    copy=$work/vst/$(basename "$plugin")
    # Ardour takes a cache entry as stale unless it is strictly newer than the
    # plug-in file; a copy made in the same second as the scan would be rescanned.
    touch -d "@$(($(date +%s) - 60))" "$copy"

    LD_LIBRARY_PATH=$ardour_lib "$scanner" -q -f "$copy" || fail "scanner failed on $plugin"
    cache=$(cat "$cache_dir"/*.v2i 2>/dev/null | grep -A1 "binary=\"$copy\"" || true)
    if [[ -z $cache ]]; then
        fail "Ardour wrote no cache entry for $plugin"
    else
        expect_attribute "$cache" name "$name"
        expect_attribute "$cache" id "$id"
        expect_attribute "$cache" n_inputs 2
        expect_attribute "$cache" n_outputs 2
        expect_attribute "$cache" can_process_replace 1
        expect_attribute "$cache" is_instrument 0
    fi

    cat >"$work/session.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session("$work/session-$id", "check", 44100)
assert(session, "no session")
local tracks = session:new_audio_track(2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin(session, "$name", ARDOUR.PluginType.LXVST, "")
assert(not plugin:isnil(), "Ardour found no plug-in named $name")
tracks:front():add_processor_by_index(plugin, 0, nil, true)
local p = plugin:to_insert():plugin(0)
print("unique-id " .. p:unique_id())
print("parameters " .. p:parameter_count())
for i = 0, p:parameter_count() - 1 do print("parameter " .. i .. " " .. p:parameter_label(i)) end
close_session()
LUA
    out=$(LXVST_PATH=$work/vst timeout 120 "$lua" "$work/session.lua" 2>&1 || true)
    for line in "unique-id $id" "parameters 3" "parameter 0 InGain" "parameter 1 Ceiling" \
        "parameter 2 HardLimi"; do
        grep -qx "$line" <<<"$out" || fail "Ardour session for $plugin: no line '$line'"$'\n'"$out"
    done
    rm -f "$copy"
done

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "Ardour loaded every plug-in as expected"
