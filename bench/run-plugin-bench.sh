#!/usr/bin/env bash
# Times our two plug-ins beside the limiters Linux users pick instead, on the
# same audio in one run. Installs the peers from Debian's packages, builds in
# Release and runs plugin-bench; extra arguments go to plugin-bench
# (for example --seconds 20 --rounds 11).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

quenby_install_packages
quenby_install_extra_packages lsp-plugins-vst zam-plugins

quenby_preset_build release plugin-bench quenby-limiter quenby-limiter-ll

build/bench/plugin-bench "$@" \
    quenby=build/plugins/quenby-limiter.so \
    quenby-ll=build/plugins/quenby-limiter-ll.so \
    lsp=/usr/lib/vst/lsp-plugins/limiter-stereo.so \
    zamaximx2=/usr/lib/vst/ZaMaximX2-vst.so
