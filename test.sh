#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: once in Release
# with warnings as errors, once under AddressSanitizer + UndefinedBehaviorSanitizer,
# once under ThreadSanitizer (the suites whose code runs on several threads), then
# fuzzes the WAVE reader. Each job is a workflow preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

quenby_install_packages
# Ardour is the real host of the integration and package tests; Xvfb, x11-utils,
# xdotool and ImageMagick give its GUI test a display, the window tree and
# screenshots; the limiters of other makers report their latency late (renderer tests).
quenby_install_extra_packages ardour xvfb x11-utils xdotool imagemagick lsp-plugins-vst zam-plugins

for preset in release asan tsan; do
    quenby_workflow "$preset"
done

scripts/fuzz-smoke.sh 45

echo "All test jobs passed."
