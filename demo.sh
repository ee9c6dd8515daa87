#!/usr/bin/env bash
# Installs what is missing, builds both plug-ins in Release and runs the main
# job on them: for now each plug-in is loaded through its exported entry point
# and its identity, latency and parameters are printed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

quenby_install_packages

quenby_configure build Release -DQUENBY_WERROR=ON
quenby_build build quenby-limiter quenby-limiter-ll plugin-info

plugins=(build/plugins/quenby-limiter.so build/plugins/quenby-limiter-ll.so)
build/tools/plugin-info "${plugins[@]}"
