#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in Release
# with warnings as errors, once under AddressSanitizer + UndefinedBehaviorSanitizer,
# once under ThreadSanitizer (values shared between the audio and other threads).
# Each job is one line: build directory, build type, CMake options. Then the
# Windows DLLs, 32 and 64-bit, cross-built with mingw-w64 and tested under Wine
# (one line each: the preset of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

quenby_install_packages
quenby_install_extra_packages ardour # the real host of the integration test

quenby_test_job build Release -DQUENBY_WERROR=ON
quenby_test_job build-asan RelWithDebInfo -DQUENBY_WERROR=ON -DQUENBY_BUILD_BENCH=OFF \
    -DQUENBY_SANITIZE=address,undefined
quenby_test_job build-tsan RelWithDebInfo -DQUENBY_WERROR=ON -DQUENBY_BUILD_BENCH=OFF -DQUENBY_SANITIZE=thread

scripts/fuzz-smoke.sh 45

quenby_install_windows_packages
quenby_windows_test_job windows-i686
quenby_windows_test_job windows-x86_64

echo "All test jobs passed."
