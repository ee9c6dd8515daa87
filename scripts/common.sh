# Shared steps of test.sh and demo.sh; source it from the repository root.

QUENBY_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUENBY_JOBS="$(nproc 2>/dev/null || echo 2)"

# Installs the packages of scripts/packages.txt that are missing; asks apt
# only when something is missing. Uses sudo only when not running as root.
quenby_install_packages() {
    quenby_install_package_list "$QUENBY_ROOT/scripts/packages.txt"
}

# quenby_install_package_list <file>: the packages it lists, one per line
# (blank lines and # comments skipped), that are missing.
quenby_install_package_list() {
    local package packages=()
    while read -r package; do
        [[ -z "$package" || "$package" == \#* ]] && continue
        packages+=("$package")
    done < "$1"
    quenby_install_extra_packages "${packages[@]}"
}

# Runs a command as root: directly when root, else through sudo.
quenby_as_root() {
    if [[ "$(id -u)" -ne 0 ]]; then
        sudo "$@"
    else
        "$@"
    fi
}

# The Windows jobs' packages (scripts/packages-windows.txt): mingw-w64, its zlib
# and Wine. wine32 comes from the i386 architecture, which is enabled first, and
# libpng is built from Debian's source package, for which deb-src entries
# mirroring the machine's Debian deb entries are added when apt knows no
# sources yet. CI machines start fresh, so every step checks before it changes.
quenby_install_windows_packages() {
    local changed=0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Enabling the i386 architecture (wine32)"
        quenby_as_root dpkg --add-architecture i386
        changed=1
    fi
    if [[ -z "$(apt-cache showsrc libpng1.6 2>/dev/null)" ]]; then
        echo "Adding deb-src entries (libpng's Debian source package)"
        local debian=/etc/apt/sources.list.d/debian.sources
        if [[ -f "$debian" ]]; then
            sed -E 's/^Types:.*$/Types: deb-src/' "$debian" |
                quenby_as_root tee /etc/apt/sources.list.d/quenby-deb-src.sources >/dev/null
        else
            grep -hE '^deb\s' /etc/apt/sources.list |
                sed -E 's/^deb\s/deb-src /' |
                quenby_as_root tee /etc/apt/sources.list.d/quenby-deb-src.list >/dev/null
        fi
        changed=1
    fi
    if [[ $changed -eq 1 ]]; then
        quenby_as_root apt-get update
    fi
    quenby_install_package_list "$QUENBY_ROOT/scripts/packages-windows.txt"
}

# quenby_install_extra_packages <package...>: installs those that are missing.
quenby_install_extra_packages() {
    local package missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [[ ${#missing[@]} -eq 0 ]]; then
        return 0
    fi
    local sudo=()
    if [[ "$(id -u)" -ne 0 ]]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
}

# Builds and test runs use every core unless the caller says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$QUENBY_JOBS}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$QUENBY_JOBS}"

# quenby_preset_build <preset> [targets...]: configures with a preset of
# CMakePresets.json and builds everything, or only the targets named.
quenby_preset_build() {
    local preset="$1"
    shift
    local targets=()
    if [[ $# -gt 0 ]]; then
        targets=(--target "$@")
    fi
    cmake --preset "$preset" -S "$QUENBY_ROOT"
    cmake --build --preset "$preset" "${targets[@]}"
}

# quenby_workflow <preset>: configure, build and test as the workflow preset says.
quenby_workflow() {
    echo "=== test job: $1"
    (cd "$QUENBY_ROOT" && cmake --workflow --preset "$1")
}
