#!/usr/bin/env bash
# Installs what is missing, builds both plug-ins and the offline renderer in
# Release, writes the built-in demo material and renders it through both
# plug-ins at a few settings. WAVE files and plots land in demo-out/; each
# render prints its summary.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

quenby_install_packages

quenby_preset_build release quenby-limiter quenby-limiter-ll quenby-render

render=build/tools/quenby-render
out=demo-out
mkdir -p "$out"

"$render" --generate-demo "$out/demo-input.wav" --seconds 8
echo

# name | plug-in choice | settings
settings=(
    "standard-ceiling-1|--plugin build/plugins/quenby-limiter.so|--ceiling -1"
    "standard-gain6-ceiling-3-hard|--plugin build/plugins/quenby-limiter.so|--in-gain 6 --ceiling -3 --hard-limit"
    "ll-ceiling-1|--plugin build/plugins/quenby-limiter-ll.so|--ceiling -1"
    "ll-gain6-ceiling-3-double|--plugin build/plugins/quenby-limiter-ll.so|--in-gain 6 --ceiling -3 --precision double --block 512"
)
for entry in "${settings[@]}"; do
    IFS='|' read -r name plugin options <<<"$entry"
    # shellcheck disable=SC2086 # the option strings are split on purpose
    "$render" $plugin $options --plot "$out/$name.png" "$out/demo-input.wav" "$out/$name.wav"
    echo
done
echo "Demo files are in $out/."
