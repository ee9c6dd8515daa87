#!/usr/bin/env bash
# Loads our plug-ins into a real host, Ardour 7, and checks what it saw.
#
# 1. Ardour's VST 2 scanner loads each plug-in, queries it and writes a cache
#    entry (it rejects plug-ins it cannot use); the entry must carry our name,
#    unique id, 2 inputs, 2 outputs and replacing processing.
# 2. A headless Ardour session (Lua interpreter, dummy audio backend) inserts
#    each plug-in on a stereo track and reads its parameters back.
# 3. A session renders audio through each plug-in at 1024-frame cycles with its
#    Ceiling automated every 100 ms, which makes Ardour split its cycles at the
#    automation points. The audio (the dummy backend's white noise, recorded,
#    played 12 dB down: -28 dBFS at most) lies 20 dB below both ceilings, so the
#    render must be the recording itself once Ardour has removed the latency.
#    In the first render a split call falls short and the plug-in raises its
#    latency to 2N - 1; Ardour follows within a few cycles: the render must be
#    aligned sample for sample except that one stretch, which must hold the
#    inserted silence and then the input, late by exactly the raise, and nothing
#    else. A second render of the same session must be aligned throughout.
#
# Usage: ardour_host_test.sh <render_alignment_check> <plugin.so> <effect name>
#            <four-character unique id> <block length N> [...]
# Exit 77 (skipped) when Ardour is not installed.
set -euo pipefail

alignment_check=$1
shift

source "$(dirname "$0")/ardour.sh"
lua=$(command -v ardour7-lua || true)
if [[ ! -x $scanner || -z $lua || ! -x $ardour_lib/luasession ]]; then
    echo "Ardour 7 is not installed (Debian package 'ardour'); skipping"
    exit 77
fi

# Ardour runs with a home, configuration, cache and data folder of our own, so
# the user's settings, recent sessions and plug-in cache are never touched; it
# keeps its scan results in that cache folder, one file per plug-in path.
work=$(mktemp -d)
ardour_private_home "$work"
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/vst"

# The renders run Ardour's Lua interpreter with a data folder of our own: Ardour's
# own, except that it offers one export format, 32-bit float WAVE (no dither,
# no broadcast chunk). Ardour 7.3 corrupts its heap now and then while it loads
# the export formats whose encoder is missing (MP3), with or without plug-ins.
render_data=$work/ardour-data
mkdir -p "$render_data/export"
for entry in /usr/share/ardour7/*; do
    [[ $(basename "$entry") == export ]] || ln -s "$entry" "$render_data/"
done
cat >"$render_data/export/float-wave.format" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Float WAVE" id="0c3e7f0a-5d8e-4a61-9e2b-7f4a2d9c1b30" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
XML
cat >"$render_data/export/float-wave.preset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6d0f3c52-2b1e-4b8e-9a53-5a2f1c0e7b11" name="Float WAVE">
  <ExportFormat id="0c3e7f0a-5d8e-4a61-9e2b-7f4a2d9c1b30"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
  </ExportFilename>
</ExportPreset>
XML

# Runs a Lua script in a headless Ardour with that data folder (the rest of the
# environment as Debian's ardour7-lua sets it). A run that Ardour ends by a
# signal is tried again, twice at most, and says so.
render_session() { # <script> <session folder it makes>
    local attempt status=0
    for attempt in 1 2 3; do
        status=0
        rm -rf "$2"
        env LD_LIBRARY_PATH=$ardour_lib ARDOUR_DATA_PATH=$render_data \
            ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=$ardour_lib \
            VAMP_PATH=$ardour_lib/vamp LXVST_PATH=$work/vst \
            timeout 300 "$ardour_lib/luasession" "$1" || status=$?
        ((status > 128)) || return "$status"
        echo "note: Ardour ended by signal $((status - 128)) (attempt $attempt)" >&2
    done
    return "$status"
}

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

# The renders of step 3 for the current plug-in (N = $n frames).
render_plugin() {
    local session=$work/render-$id
    cat >"$work/render.lua" <<LUA
local rate, seconds = 44100, 6
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_driver("10x Speed")
backend:set_device_name("Uniform White Noise")
backend:set_buffer_size(1024)
assert(create_session("$session", "render", rate), "no session")
print("cycle " .. backend:buffer_size())
local track = Session:new_audio_track(2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()

-- Record the dummy backend's noise.
track:input():audio(0):connect("system:capture_1")
track:input():audio(1):connect("system:capture_2")
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep(100000)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
while Session:transport_sample() < seconds * rate do ARDOUR.LuaAPI.usleep(10000) end
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
while Session:transport_rolling() do ARDOUR.LuaAPI.usleep(10000) end
Session:disable_record(false, false)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
local region
for _ = 1, 500 do
  for r in track:playlist():region_list():iter() do region = r end
  if region then break end
  ARDOUR.LuaAPI.usleep(10000)
end
assert(region, "nothing recorded")
for c = 0, 1 do print("input " .. region:source(c):to_filesource():path()) end
local audio = region:to_audioregion()
audio:set_scale_amplitude(0.25)
audio:set_fade_in_active(false)
audio:set_fade_out_active(false)

-- The plug-in, its Ceiling between -6 and -8 dB every 100 ms.
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "$name", ARDOUR.PluginType.LXVST, "")
assert(not plugin:isnil(), "Ardour found no plug-in named $name")
track:add_processor_by_index(plugin, 0, nil, true)
local list, points = ARDOUR.LuaAPI.plugin_automation(plugin, 1)
assert(not list:isnil(), "no automation list")
for k = 0, seconds * 10 - 1 do
  points:add(Temporal.timepos_t(k * rate // 10), k % 2 == 0 and 0.7 or 0.6, false, true)
end
plugin:to_automatable():automation_control(
  Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 1), false)
  :set_automation_state(ARDOUR.AutoState.Play)

local function render(folder)
  Session:goto_start(false)
  ARDOUR.LuaAPI.usleep(200000)
  local export = Session:simple_export()
  export:set_name("render")
  export:set_folder(folder)
  export:set_range(0, seconds * rate)
  assert(export:set_preset("6d0f3c52-2b1e-4b8e-9a53-5a2f1c0e7b11"), "no export preset")
  assert(export:check_outputs() and export:run_export(), "export failed")
  print("render " .. folder .. "/export.wav")
end
print("latency before " .. plugin:signal_latency())
render("$session/first")
print("latency after " .. plugin:signal_latency())
-- Ardour has moved the track to the new latency, but it recomputes its pre-roll
-- after a locate only when the port graph changes: reconnecting the master's
-- outputs makes it do so now.
local outputs = Session:master_out():output()
outputs:disconnect_all(nil)
outputs:audio(0):connect("system:playback_1")
outputs:audio(1):connect("system:playback_2")
ARDOUR.LuaAPI.usleep(200000)
render("$session/second")
close_session()
LUA
    local out
    out=$(render_session "$work/render.lua" "$session" 2>&1) || true
    local declared=$((n + n - $(gcd 1024 "$n"))) raised=$((2 * n - 1))
    for line in "cycle 1024" "latency before $declared" "latency after $raised"; do
        grep -qx "$line" <<<"$out" || fail "Ardour render for $plugin: no line '$line'"$'\n'"$out"
    done
    local inputs=() renders=()
    mapfile -t inputs < <(sed -n 's/^input //p' <<<"$out")
    mapfile -t renders < <(sed -n 's/^render //p' <<<"$out")
    if [[ ${#inputs[@]} -ne 2 || ${#renders[@]} -ne 2 ]]; then
        fail "Ardour render for $plugin did not complete"$'\n'"$out"
        return
    fi
    local first second late=$((raised - declared))
    first=$("$alignment_check" 0.25 "${renders[0]}" "${inputs[@]}")
    second=$("$alignment_check" 0.25 "${renders[1]}" "${inputs[@]}")
    echo "$name, first render: $first"
    echo "$name, second render: $second"
    if [[ ! $first =~ ^switch\ at\ [0-9]+\ silent\ $late\ late\ $late\ until\ ([0-9]+)\ of\ ([0-9]+)$ ]] ||
        ((BASH_REMATCH[1] >= BASH_REMATCH[2])); then
        fail "first render through $plugin: expected one stretch of $late silent frames, then the input $late frames late, then aligned"
    fi
    [[ $second == aligned\ * ]] || fail "second render through $plugin is not aligned"
}

gcd() {
    local a=$1 b=$2
    while ((b)); do
        set -- "$b" $((a % b))
        a=$1 b=$2
    done
    echo "$a"
}

while [[ $# -ge 4 ]]; do
    plugin=$1 name=$2 id=$(four_char_number "$3") n=$4
    shift 4
    cp "$plugin" "$work/vst/"
    copy=$work/vst/$(basename "$plugin")
    cache=$(ardour_scan "$copy") || fail "scanner failed on $plugin"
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

    render_plugin
    rm -f "$copy"
done

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "Ardour loaded every plug-in as expected"
