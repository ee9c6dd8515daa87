#!/usr/bin/env bash
# fetch-debian-source.sh <source package> <destination folder>
#
# Unpacks the newest version of a Debian source package that the archive still
# serves into the destination folder (Debian's patches applied). apt-cache lists
# every version that the deb-src entries know, and the newest of them may already
# be gone from the archive's pool, so the versions are tried newest first until
# one downloads. Some mirrors serve a package's upstream tarball but not its
# Debian part (debian.tar.*); when no version downloads whole, the newest
# upstream tarball that does is unpacked alone (apt checks it against the
# package's signed description), and the script says so. Needs deb-src entries
# (the install step of test.sh adds them) and dpkg-source; not root. Does
# nothing when the destination holds files already (an empty one is replaced).
set -euo pipefail

package="$1"
destination="$2"

if [[ -d "$destination" && -n "$(ls -A "$destination")" ]]; then
    exit 0
fi
rmdir "$destination" 2>/dev/null || true

versions="$(apt-cache showsrc "$package" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -rVu)"
if [[ -z "$versions" ]]; then
    echo "fetch-debian-source: apt knows no source package $package;" \
        "add a deb-src entry (./test.sh does) and run apt-get update" >&2
    exit 1
fi

work="$(mktemp -d "${destination%/}.download.XXXXXX")"
trap 'rm -rf "$work"' EXIT

for version in $versions; do
    if (cd "$work" && apt-get source -q --only-source "$package=$version" >fetch.log 2>&1); then
        unpacked=("$work"/*/)
        if [[ ${#unpacked[@]} -ne 1 ]]; then
            echo "fetch-debian-source: $package $version did not unpack into one folder" >&2
            exit 1
        fi
        mv "${unpacked[0]}" "$destination"
        echo "fetch-debian-source: $package $version from Debian's archive"
        exit 0
    fi
    echo "fetch-debian-source: $package $version cannot be fetched; trying an older version" >&2
    find "$work" -mindepth 1 -delete
done

for version in $versions; do
    (cd "$work" && apt-get source -q --download-only --only-source "$package=$version" \
        >fetch.log 2>&1) || true
    upstream=("$work"/*.orig.tar.*)
    if [[ -f "${upstream[0]}" ]]; then
        mkdir -p "$work/upstream"
        tar -xf "${upstream[0]}" -C "$work/upstream"
        unpacked=("$work"/upstream/*/)
        if [[ ${#unpacked[@]} -ne 1 ]]; then
            echo "fetch-debian-source: $package $version did not unpack into one folder" >&2
            exit 1
        fi
        mv "${unpacked[0]}" "$destination"
        echo "fetch-debian-source: $package $version, its upstream tarball from Debian's" \
            "archive (the archive did not serve Debian's part)"
        exit 0
    fi
    find "$work" -mindepth 1 -delete
done

echo "fetch-debian-source: no version of $package could be fetched" >&2
exit 1
