# Shared steps of test.sh and demo.sh; source it from the repository root.

QUENBY_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUENBY_JOBS="$(nproc 2>/dev/null || echo 2)"

# Installs the packages of scripts/packages.txt that are missing; asks apt
# only when something is missing. Uses sudo only when not running as root.
quenby_install_packages() {
    local package packages=()
    while read -r package; do
        [[ -z "$package" || "$package" == \#* ]] && continue
        packages+=("$package")
    done < "$QUENBY_ROOT/scripts/packages.txt"
    quenby_install_extra_packages "${packages[@]}"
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
