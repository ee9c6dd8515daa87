#!/usr/bin/env bash
# Opens a plug-in's editor in a real host, Ardour 7's GUI under Xvfb, without a
# click, and checks from a screenshot that the editor is drawn in Ardour's
# plug-in window.
#
# 1. Ardour's VST 2 scanner and a headless session (ardour7-lua, dummy backend)
#    put the plug-in on a stereo track; the session file then records the
#    plug-in's window as open, as Ardour does when a user leaves it open.
# 2. Ardour's GUI loads that session on a display of its own (Xvfb), with a
#    configuration of its own that skips the first-run wizard and starts the
#    dummy backend without asking, and reopens the plug-in's window.
# 3. Until the editor matches or the time is up, the test polls the window
#    tree: Ardour's plug-in window (titled "<track>: <plug-in> ... [VST]")
#    must hold a viewable window of the editor's size, lying wholly inside it;
#    the deepest such window is the plug-in's own (Ardour's embedding window
#    above it is sized to the editor too). That rectangle of a screenshot of
#    the whole screen must equal the expected image, up to --fuzz per pixel
#    and --max-differing pixels.
# 4. Ctrl+Q in Ardour's main window must then end Ardour normally, which
#    closes the editor and the effect on the way.
#
# Usage: ardour_gui_test.sh (--expect IMAGE | --no-editor) [--out DIR]
#            [--fuzz PERCENT] [--max-differing PIXELS] [--size WxH]
#            <plugin.so> <four-character unique id>
#
#   --expect IMAGE   the editor's pixels (any format ImageMagick reads); the
#                    editor's size is the image's
#   --no-editor      the plug-in has no editor: Ardour's window must open (its
#                    generic controls) and hold no window of the editor's size
#                    (--size, default 640x160)
#   --out DIR        where the screenshot, the difference image, Ardour's output
#                    and the plug-in's call log (QUENBY_GUI_FIXTURE_LOG) are
#                    left (default: ./ardour-gui); the difference image only
#                    when the editor's pixels do not match
#
# QUENBY_GUI_WAIT (seconds, default 60) bounds the wait for the editor. Exit 77
# (skipped) when Ardour 7 or Xvfb is not installed. Ardour and Xvfb are stopped
# on every way out, and each runs under a hard time limit of its own in case
# this script is killed.
set -euo pipefail

source "$(dirname "$0")/ardour.sh"
lua=$(command -v ardour7-lua || true)
ardour=$(command -v ardour || true)
xvfb=$(command -v Xvfb || true)
if [[ ! -x $scanner || -z $lua || -z $ardour ]]; then
    echo "Ardour 7 is not installed (Debian package 'ardour'); skipping"
    exit 77
fi
if [[ -z $xvfb ]]; then
    echo "Xvfb is not installed (Debian package 'xvfb'); skipping"
    exit 77
fi
for tool in xwininfo xdotool import compare identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (Debian packages x11-utils, xdotool, imagemagick)"
        exit 1
    fi
done

usage() {
    echo "usage: $0 (--expect IMAGE | --no-editor) [--out DIR] [--fuzz PERCENT]" \
        "[--max-differing PIXELS] [--size WxH] <plugin.so> <unique id>" >&2
    exit 2
}

expect='' no_editor=0 out=$PWD/ardour-gui fuzz=2 max_differing=64 size=640x160
while [[ $# -gt 0 ]]; do
    case $1 in
    --expect) expect=${2:?}; shift 2 ;;
    --no-editor) no_editor=1; shift ;;
    --out) out=${2:?}; shift 2 ;;
    --fuzz) fuzz=${2:?}; shift 2 ;;
    --max-differing) max_differing=${2:?}; shift 2 ;;
    --size) size=${2:?}; shift 2 ;;
    --*) usage ;;
    *) break ;;
    esac
done
[[ $# -eq 2 && ${#2} -eq 4 ]] || usage
[[ -n $expect || $no_editor -eq 1 ]] || usage
plugin=$1 id_text=$2
[[ -f $plugin ]] || { echo "FAIL: no plug-in at $plugin"; exit 1; }
if [[ -n $expect ]]; then
    size=$(identify -format '%wx%h' "$expect") || { echo "FAIL: cannot read $expect"; exit 1; }
fi
width=${size%x*} height=${size#*x}
wait_seconds=${QUENBY_GUI_WAIT:-60}
# Seconds Xvfb and Ardour may live at most: the scanner's and the session's
# minute each, the wait, and a minute for starting and quitting.
hard_limit=$((wait_seconds + 180))

# The unique id as Ardour names it: the number with the first character in the top byte.
unique_id=0
for i in 0 1 2 3; do
    unique_id=$(((unique_id << 8) | $(printf '%d' "'${id_text:i:1}")))
done

mkdir -p "$out"
rm -f "$out"/screenshot.png "$out"/difference.png "$out"/windows.txt "$out"/ardour.log \
    "$out"/editor-calls.log "$out"/quit-screenshot.png
work=$(mktemp -d)
xvfb_pid='' ardour_pid=''

# Ends a process (with TERM, then KILL after 5 s) and waits for it. With
# "group", the whole process group that it leads.
stop() { # <pid> [group]
    local pid=$1 target=$1 i
    [[ ${2:-} == group ]] && target=-$1
    kill -TERM -- "$target" 2>/dev/null || return 0
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "$target" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    [[ -n $ardour_pid ]] && stop "$ardour_pid" group
    [[ -n $xvfb_pid ]] && stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "interrupted"; exit 130' INT TERM

started=''
# The plug-in's call log, if it keeps one, with times since Ardour's start.
print_calls() {
    [[ -s $out/editor-calls.log ]] || return 0
    echo "--- the plug-in's editor calls (seconds after Ardour's start)"
    awk -v s="${started:-0}" '{ $1 = sprintf("%6.3f", $1 - s); print }' "$out/editor-calls.log"
}
fail() {
    echo "FAIL: $*"
    print_calls
    echo "--- left in $out: $(find "$out" -maxdepth 1 -type f -printf '%f ')"
    exit 1
}

# Everything Ardour reads or writes stays in the work folder.
ardour_private_home "$work"
export LXVST_PATH=$work/vst
export QUENBY_GUI_FIXTURE_LOG=$out/editor-calls.log
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$LXVST_PATH"

# A display of our own: Xvfb picks a free number and writes it to fd 3 once it
# accepts clients.
timeout -s KILL "$hard_limit" "$xvfb" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb gave no display number within 20 s"
display_number=$(head -n 1 "$work/display")
export DISPLAY=:$display_number

# The session: the plug-in on a stereo track, its window recorded as open.
# Ardour titles the plug-in's window after the track.
track="GUI test track"
copy=$work/vst/$(basename "$plugin")
cp "$plugin" "$copy"
ardour_scan "$copy" >/dev/null 2>"$work/scan.log" ||
    { cat "$work/scan.log"; fail "Ardour's scanner failed on $plugin"; }
cat >"$work/session.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session("$work/session", "gui", 44100)
assert(session, "no session")
local tracks = session:new_audio_track(2, 2, nil, 1, "$track", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin(session, "$unique_id", ARDOUR.PluginType.LXVST, "")
assert(not plugin:isnil(), "Ardour found no plug-in with the unique id $unique_id")
local route = tracks:front()
route:add_processor_by_index(plugin, 0, nil, true)
print("window P-" .. route:to_stateful():id():to_s() .. "-" .. plugin:to_stateful():id():to_s())
session:save_state("", false, false, false, false, false)
close_session()
LUA
lua_out=$(timeout 60 "$lua" "$work/session.lua" 2>&1) || true
window_name=$(sed -n 's/^window \(P-[0-9]*-[0-9]*\)$/\1/p' <<<"$lua_out")
session_file=$work/session/gui.ardour
if [[ -z $window_name || ! -f $session_file ]]; then
    fail "the headless session was not made:"$'\n'"$lua_out"
fi
if grep -q '<Extra>' "$session_file"; then
    fail "the session already has an <Extra> node; the plug-in's window cannot be recorded"
fi
sed -i "s|^</Session>|<Extra><UI><Window name=\"$window_name\" visible=\"1\"/></UI></Extra>\n</Session>|" \
    "$session_file"
grep -q "name=\"$window_name\" visible=\"1\"" "$session_file" || fail "could not edit $session_file"

# Ardour's configuration: no first-run wizard (the .a7 marker), no warning
# about locked memory, the dummy backend listed and started as last saved.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
echo '<?xml version="1.0" encoding="UTF-8"?><instant><no-memory-warning/></instant>' \
    >"$XDG_CONFIG_HOME/ardour7/instant.xml"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="discover-plugins-on-start" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device=""
               output-device="" sample-rate="44100" buffer-size="1024" n-periods="2"
               input-latency="0" output-latency="0" input-channels="0" output-channels="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0"
               midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

# Ardour runs in a process group of its own (led by its time limit), so that
# stopping the group stops any helper it started too.
started=$(date +%s.%N)
setsid timeout -s KILL "$hard_limit" "$ardour" -n -a "$session_file" \
    >"$out/ardour.log" 2>&1 </dev/null &
ardour_pid=$!

# Prints "top ID W H X Y" for the plug-in's top-level window and then
# "editor ID X Y" for the deepest window of the editor's size below it, each
# only when there is one; X and Y are absolute.
find_windows() {
    xwininfo -root -tree 2>/dev/null | awk -v w="$width" -v h="$height" -v title="\"$track: " '
        /^ *0x[0-9a-f]+ / {
            indent = index($0, "0x") - 1
            n = split($0, field, " ")
            split(field[n - 1], g, /[x+]/)
            split(field[n], a, "+")
            if (inside && indent <= topIndent) inside = 0
            if (!found && index($0, title) > 0 && index($0, "[VST]\": (") > 0) {
                found = 1; inside = 1; topIndent = indent
                print "top", field[1], g[1], g[2], a[2], a[3]
                next
            }
            if (inside && g[1] == w && g[2] == h && indent > deepest) {
                deepest = indent; editor = field[1] " " a[2] " " a[3]
            }
        }
        END { if (editor != "") print "editor", editor }'
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
elapsed() { awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }

deadline=$((SECONDS + wait_seconds))
raised='' looks=0 verdict='' differing=''
while ((SECONDS < deadline)); do
    kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour exited early (see ardour.log)"
    top='' editor=''
    while read -r kind rest; do
        case $kind in
        top) read -r top tw th tx ty <<<"$rest" ;;
        editor) read -r editor ex ey <<<"$rest" ;;
        esac
    done < <(find_windows)
    if [[ -n $top ]] && viewable "$top"; then
        if [[ -z $raised ]]; then
            # Without a window manager, stacking follows mapping order; the
            # plug-in's window goes on top so that nothing of Ardour's covers it.
            xdotool windowraise "$top" || true
            raised=1
        fi
        if ((no_editor)); then
            if [[ -n $editor ]]; then
                import -window root "$out/screenshot.png" || true
                fail "Ardour's plug-in window holds a ${size} window $editor: the plug-in has an editor"
            fi
            # Ardour builds the window with or without an editor at once; a
            # second more of looks makes sure that no editor follows.
            looks=$((looks + 1))
            if ((looks > 4)); then
                import -window root "$out/screenshot.png" || fail "no screenshot"
                verdict=pass
                break
            fi
        elif [[ -n $editor ]] && viewable "$editor" &&
            ((ex >= tx && ey >= ty && ex + width <= tx + tw && ey + height <= ty + th)); then
            import -window root "$out/screenshot.png" || fail "no screenshot"
            # compare's AE metric counts the pixels that differ beyond the fuzz.
            differing=$(compare -metric AE -fuzz "$fuzz%" "$expect" \
                "$out/screenshot.png[${width}x${height}+${ex}+${ey}]" \
                "$out/difference.png" 2>&1 >/dev/null) || true
            if [[ $differing =~ ^[0-9.e+]+$ ]] && awk -v d="$differing" -v m="$max_differing" \
                'BEGIN { exit !(d + 0 <= m + 0) }'; then
                verdict=pass
                rm -f "$out/difference.png"
                break
            fi
            # Not drawn yet, or drawn wrong: look again until the time is up.
        fi
    fi
    sleep 0.25
done

if [[ $verdict != pass ]]; then
    import -window root "$out/screenshot.png" 2>/dev/null || true
    xwininfo -root -tree >"$out/windows.txt" 2>&1 || true
    if [[ -z $top ]]; then
        fail "no plug-in window from Ardour within ${wait_seconds} s"
    elif ((no_editor)); then
        fail "Ardour's plug-in window did not become viewable within ${wait_seconds} s"
    elif [[ -z $editor ]]; then
        fail "Ardour's plug-in window $top (${tw}x${th}+${tx}+${ty}) holds no ${size} window" \
            "after ${wait_seconds} s"
    elif [[ -n $differing ]]; then
        fail "the editor $editor at +${ex}+${ey} does not show the expected image:" \
            "$differing pixels differ by more than ${fuzz}% (at most $max_differing may)"
    else
        fail "the editor $editor at +${ex}+${ey} in Ardour's window $top" \
            "(${tw}x${th}+${tx}+${ty}) never became wholly viewable"
    fi
fi

shown=$(elapsed)
if ((no_editor)); then
    echo "Ardour opened the plug-in's window (generic controls, no editor) after ${shown} s"
else
    echo "Ardour showed the plug-in's editor ($size at +${ex}+${ey}, ${differing} pixels" \
        "beyond ${fuzz}%) after ${shown} s"
fi

# Quit as a user does, with Ctrl+Q in the main window: Ardour closes the
# editor and the effect and must end normally. The session is unchanged, so
# Ardour quits without asking; had anything changed it, Ardour's question
# about saving would stay on screen (quit-screenshot.png).
main_window=$(xdotool search --name "^gui - Ardour" | head -n 1) || true
[[ -n $main_window ]] || fail "Ardour's main window is not there"
timeout 10 xdotool windowfocus --sync "$main_window" key --clearmodifiers ctrl+q || true
quit_deadline=$((SECONDS + 30))
while kill -0 "$ardour_pid" 2>/dev/null && ((SECONDS < quit_deadline)); do
    sleep 0.25
done
if kill -0 "$ardour_pid" 2>/dev/null; then
    import -window root "$out/quit-screenshot.png" 2>/dev/null || true
    fail "Ardour did not quit within 30 s of Ctrl+Q"
fi
ardour_status=0
wait "$ardour_pid" || ardour_status=$?
ardour_pid=''
((ardour_status == 0)) || fail "Ardour ended with status $ardour_status after Ctrl+Q (see ardour.log)"
echo "Ardour quit normally $(elapsed) s after its start"
print_calls
