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

# quenby_configure <build dir> <build type> [cmake options...]
quenby_configure() {
    local dir="$1" type="$2"
    shift 2
    cmake -S "$QUENBY_ROOT" -B "$QUENBY_ROOT/$dir" -DCMAKE_BUILD_TYPE="$type" "$@"
}

# quenby_build <build dir> [targets...]: everything when no target is named.
quenby_build() {
    local dir="$1"
    shift
    local targets=()
    if [[ $# -gt 0 ]]; then
        targets=(--target "$@")
    fi
    cmake --build "$QUENBY_ROOT/$dir" -j "$QUENBY_JOBS" "${targets[@]}"
}

# quenby_test_job <build dir> <build type> [cmake options...]
# Configures, builds everything in that directory and runs its tests.
quenby_test_job() {
    local dir="$1"
    echo "=== test job: $dir ($2) ${*:3}"
    quenby_configure "$@"
    quenby_build "$dir"
    ctest --test-dir "$QUENBY_ROOT/$dir" --output-on-failure -j "$QUENBY_JOBS"
}
