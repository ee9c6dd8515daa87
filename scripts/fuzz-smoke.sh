#!/bin/sh
# Short fuzz run of the WAVE reader: builds the libFuzzer target with clang
# (ASan + UBSan) in build-fuzz/, writes the seed corpus and fuzzes for a while.
#   scripts/fuzz-smoke.sh [SECONDS]      default 45 s
# Longer runs: scripts/fuzz-smoke.sh 3600 (the corpus in build-fuzz/riff-corpus
# grows between runs; crashes are written to build-fuzz/riff-artifacts/).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-45}
build=build-fuzz

cmake --workflow --preset fuzz >/dev/null

mkdir -p "$build/riff-seeds" "$build/riff-corpus" "$build/riff-artifacts"
"$build/tests/fuzz/make_riff_seeds" "$build/riff-seeds"
"$build/tests/fuzz/riff_reader_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/riff-artifacts/" \
    "$build/riff-corpus" "$build/riff-seeds"
