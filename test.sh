#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in Release
# with warnings as errors, once under AddressSanitizer + UndefinedBehaviorSanitizer,
# once under ThreadSanitizer (the suites whose code runs on several threads), then
# fuzzes the WAVE reader; then the Windows DLLs with their editor, 32 and 64-bit,
# cross-built with mingw-w64 and tested under Wine (their samples and editor
# picture are compared with the Release build's). Each job is a workflow preset
# of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

quenby_install_packages
# Ardour is the real host of the integration and package tests; Xvfb, x11-utils,
# xdotool and ImageMagick give its GUI test a display, the window tree and
# screenshots; the limiters of other makers report their latency late (renderer tests).
quenby_install_extra_packages ardour xvfb x11-utils xdotool imagemagick lsp-plugins-vst zam-plugins
quenby_install_windows_packages

for preset in release asan tsan; do
    quenby_workflow "$preset"
done

scripts/fuzz-smoke.sh 45

for preset in windows-i686 windows-x86_64; do
    quenby_workflow "$preset"
done

echo "All test jobs passed."
