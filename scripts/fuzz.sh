#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan and runs one.
# Usage: scripts/fuzz.sh [archive|inflate|pcx] [seconds]   (default: archive 600)
# ZORVIK_FUZZ_TIMEOUT: seconds one input may take (default 10; more on a busy machine).
# Findings land in build-fuzz/findings/<target>/; the corpus grows in
# build-fuzz/corpus/<target>/, seeded by fuzz/make_corpus.py.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-archive}"
seconds="${2:-600}"
build="${ZORVIK_FUZZ_BUILD:-build-fuzz}"

# Only the fuzz build needs clang and its sanitizer run time.
scripts/deps.sh clang libclang-rt-14-dev python3

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DZORVIK_FUZZ=ON -DZORVIK_TESTS=OFF -DZORVIK_GUI=OFF
cmake --build "$build" -j2 --target "fuzz_$target"

seeds="$build/seeds"
python3 fuzz/make_corpus.py "$seeds"
mkdir -p "$build/corpus/$target" "$build/findings/$target"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
TMPDIR="$scratch" "$build/fuzz/fuzz_$target" "$build/corpus/$target" "$seeds/$target" \
  -max_len=16384 -rss_limit_mb=1024 -timeout="${ZORVIK_FUZZ_TIMEOUT:-10}" \
  -max_total_time="$seconds" -artifact_prefix="$build/findings/$target/" -print_final_stats=1
