# What the Ardour test scripts share; source it: Ardour 7 where Debian installs
# it, a private home for it, the unique id as Ardour shows it, and a scan.

ardour_lib=/usr/lib/ardour7
scanner=$ardour_lib/ardour-vst-scanner

# ardour_private_home <folder>: HOME and the XDG folders inside <folder>, so
# that Ardour neither reads nor changes this machine's own settings and caches.
# cache_dir is where its scanner then writes what it found.
ardour_private_home() {
    export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_CACHE_HOME=$1/cache XDG_DATA_HOME=$1/data
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
    cache_dir=$XDG_CACHE_HOME/ardour7/vst
}

# The unique id as the number a host shows: first character in the top byte.
four_char_number() {
    local code=$1 number=0 i
    for i in 0 1 2 3; do
        number=$(((number << 8) | $(printf '%d' "'${code:i:1}")))
    done
    echo "$number"
}

# ardour_scan <plug-in file>: Ardour's scanner on the file (a minute at most),
# its own output on standard error; prints the cache entry it wrote for the
# file (nothing when it wrote none) and fails as the scanner does. Ardour takes a cache entry as stale unless it is strictly newer than the
# plug-in file, so the file is dated a minute back first: one written in the
# same second as the scan would be scanned again by every later step.
ardour_scan() {
    touch -d "@$(($(date +%s) - 60))" "$1"
    LD_LIBRARY_PATH=$ardour_lib timeout 60 "$scanner" -q -f "$1" >&2 || return 1
    cat "$cache_dir"/*.v2i 2>/dev/null | grep -A1 "binary=\"$1\"" || true
}
