#!/usr/bin/env bash
# Every figure of docs/PERFORMANCE.md in one run: zorvik-cli against the floor
# and against bsdtar, unzip and 7z on the same files, list and start-up,
# in-process loading, and the window; then the report of every goal.
#
# Usage: bench/run.sh [--quick] [--before ZORVIK_CLI] [ROUNDS]
#   default: 5 interleaved rounds, about 10 minutes on a busy 2-core machine
#   --quick: 2 rounds, fewer repetitions, about 4 minutes (noisier)
#   --before: an earlier build's zorvik-cli runs in the same rounds, and the
#             report sets this build against it
# Builds in build-bench/ (Release) and build-bench/gui/ (the window's bench);
# makes the archives and their ZIPs once into build-bench/data/ (about 1.1 GB,
# never committed; delete the folder to remake them).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=5 small=10 reps=15 ui_rounds=3
before=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) rounds=2 small=5 reps=5 ui_rounds=1; shift ;;
    --before) before=(--before "$(realpath "$2")"); shift 2 ;;
    *) break ;;
  esac
done
rounds=${1:-$rounds}
build=build-bench
data="$build/data"
data_version=3  # bench/make_archives.py writes it last

scripts/deps.sh libbenchmark-dev libdeflate-dev libarchive-tools unzip p7zip-full python3 time

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVIK_BENCH=ON \
  -DZORVIK_TESTS=OFF -DZORVIK_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target archive_bench extract_all floor zorvik-cli
if [ "$(cat "$data/VERSION" 2>/dev/null)" != "$data_version" ]; then
  rm -rf "$data"
  python3 bench/make_archives.py "$data"
fi

# The window's bench needs Qt; a build that fails leaves goal 6 "not run".
rm -f "$build/ui.txt" "$build/load.json"
ui=yes
cmake -S . -B "$build/gui" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVIK_TESTS=ON -DZORVIK_GUI=ON \
  >/dev/null && cmake --build "$build/gui" -j2 --target ui_bench >/dev/null || ui=no

started=$(date +%s)
echo "== $(date -u '+%F %T UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"

# In-process: LoadLOD against one read of the catalog's bytes, on (a), the
# repetitions of the three interleaved.
ZORVIK_BENCH_DATA="$data" "$build/bench/archive_bench" \
  --benchmark_filter='^(Load|LoadFresh|ReadCatalog)/a(/|$)' \
  --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true \
  --benchmark_out="$build/load.json" --benchmark_out_format=json >/dev/null

# Whole programs, interleaved rounds.
python3 bench/peers.py --rounds "$rounds" --small "$small" "${before[@]}" "$build" "$data" "$build/peers.json"

# The window on (a): filling the list, Save all against serial zorvik-cli.
if [ "$ui" = yes ]; then
  cli_args=()
  "$build/cli/zorvik-cli" extract --help | grep -Eq '(^|[ ,])-j\b' && cli_args=(--cli-arg -j --cli-arg 1)
  work=$(mktemp -d "$build/ui.XXXXXX")
  platform=offscreen
  QT_QPA_PLATFORM=$platform "$build/gui/bench/ui_bench" "$work" "$build/cli/zorvik-cli" \
    --archive "$data/a.lod" --rounds "$ui_rounds" "${cli_args[@]}" >"$build/ui.txt"
  rm -rf "$work"
fi

echo "== $(date -u '+%F %T UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), $(( $(date +%s) - started )) s"
python3 bench/report.py "$build"
