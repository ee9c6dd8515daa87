#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in Release
# with warnings as errors, once under AddressSanitizer + UndefinedBehaviorSanitizer,
# once under ThreadSanitizer (values shared between the audio and other threads).
# Each job is one line: build directory, build type, CMake options.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

quenby_install_packages
quenby_install_extra_packages ardour # the real host of the integration and package tests
# Limiters of other makers that report their latency late (renderer tests).
quenby_install_extra_packages lsp-plugins-vst zam-plugins

quenby_test_job build Release -DQUENBY_WERROR=ON
quenby_test_job build-asan RelWithDebInfo -DQUENBY_WERROR=ON -DQUENBY_BUILD_BENCH=OFF \
    -DQUENBY_SANITIZE=address,undefined
quenby_test_job build-tsan RelWithDebInfo -DQUENBY_WERROR=ON -DQUENBY_BUILD_BENCH=OFF -DQUENBY_SANITIZE=thread

scripts/fuzz-smoke.sh 45

echo "All test jobs passed."
