#!/usr/bin/env bash
# Makes the Debian package with CPack, unpacks it (dpkg-deb -x) into a scratch
# folder and checks it as a user's system would see it:
# 1. its control data: name, version, architecture, and the shared libraries
#    the tools need among its dependencies;
# 2. the plug-ins lie in usr/lib/vst and the tools in usr/bin;
# 3. Ardour 7's VST 2 scanner accepts both plug-ins from the unpacked folder;
# 4. the unpacked renderer finds the unpacked plug-ins (lib/vst beside bin/)
#    and renders through them.
#
# Usage: package_test.sh <build dir> <version> <effect name> <unique id> [...]
# Exit 77 (skipped) only when Ardour 7 is not installed.
set -euo pipefail

build=$1 version=$2
shift 2
source "$(dirname "$0")/ardour.sh"
if [[ ! -x $scanner ]]; then
    echo "Ardour 7 is not installed (Debian package 'ardour'); skipping"
    exit 77
fi

# Ardour's scanner runs with a home, configuration and cache of our own, so the
# user's plug-in cache is never touched.
work=$(mktemp -d)
ardour_private_home "$work"
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/packages/*.deb)
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == quenby-limiter ]] || fail "package name $(field Package)"
[[ $(field Version) == "$version" ]] || fail "version $(field Version), expected $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
    fail "architecture $(field Architecture)"
depends=$(field Depends)
echo "depends: $depends"
for library in libc6 libsndfile1 libebur128-1 libpng16-16; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/lib/vst/quenby-limiter.so usr/lib/vst/quenby-limiter-ll.so \
    usr/bin/quenby-render usr/bin/plugin-info; do
    [[ -f $root/$file ]] || fail "the package has no $file"
done

while [[ $# -ge 2 ]]; do
    name=$1 id=$(four_char_number "$2")
    shift 2
    found=
    for plugin in "$root"/usr/lib/vst/*.so; do
        entry=$(ardour_scan "$plugin") || continue
        if grep -q "name=\"$name\"" <<<"$entry" && grep -q "id=\"$id\"" <<<"$entry"; then
            found=$plugin
        fi
    done
    [[ -n $found ]] && echo "Ardour accepts $name from $found" ||
        fail "Ardour's scanner did not accept $name from the unpacked package"
done

"$root/usr/bin/quenby-render" --version | grep -qx "quenby-render $version" ||
    fail "the unpacked renderer's version"
"$root/usr/bin/quenby-render" --generate-demo "$work/demo.wav" --seconds 1 >/dev/null
out=$(env -u QUENBY_PLUGIN_DIR HOME="$work" "$root/usr/bin/quenby-render" --no-progress \
    --ll "$work/demo.wav" "$work/out.wav" 2>&1) || fail "the unpacked renderer failed: $out"
grep -q "Quenby Limiter LL" <<<"$out" || fail "the unpacked renderer used another plug-in: $out"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "The package holds what a Linux host and user need"
