#!/usr/bin/env bash
# Every figure of docs/PERFORMANCE.md in one run: builds the benchmarks
# (Release), makes the archives once, runs the in-process benchmarks with
# interleaved repetitions, then the whole programs side by side under
# /usr/bin/time -v in interleaved rounds, and prints the report.
# Usage: bench/run.sh [REPETITIONS] [ROUNDS]   (defaults 9 and 5)
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-9}"
rounds="${2:-5}"
build=build-bench
data="$build/data"

scripts/deps.sh libbenchmark-dev libisal-dev libdeflate-dev python3 time

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVIK_BENCH=ON \
  -DZORVIK_TESTS=OFF -DZORVIK_GUI=OFF >/dev/null
targets=(archive_bench extract_all)
[ -f cli/CMakeLists.txt ] && grep -q zorvik-cli cli/CMakeLists.txt && targets+=(zorvik-cli)
cmake --build "$build" -j2 --target "${targets[@]}"
[ -f "$data/h2.lod" ] || python3 bench/make_archives.py "$data"

# In-process benchmarks, twice: writing to the disk beside the archives, then
# to a tmpfs folder, which takes the disk's write-back out of the figures.
echo "== load: $(cat /proc/loadavg)"
ZORVIK_BENCH_DATA="$data" "$build/bench/archive_bench" \
  --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true \
  --benchmark_out="$build/bench.json" --benchmark_out_format=json
shm=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm="$(mktemp -d /dev/shm/zorvik-bench.XXXXXX)"
  echo "== load: $(cat /proc/loadavg)"
  ZORVIK_BENCH_DATA="$data" ZORVIK_BENCH_OUT="$shm" "$build/bench/archive_bench" \
    --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true --benchmark_filter='Extract|WriteFloor|Inflate' \
    --benchmark_out="$build/bench-tmpfs.json" --benchmark_out_format=json
  rm -rf "$shm"
fi

# Whole programs, interleaved: one round runs every program on every archive.
programs="$build/programs.tsv"
printf 'round\tprogram\tarchive\tseconds\tmax_rss_kb\texit\n' >"$programs"
out="$data/out-programs"
run() {  # run ROUND NAME ARCHIVE COMMAND...
  local round=$1 name=$2 archive=$3
  shift 3
  rm -rf "$out" && mkdir -p "$out"
  sync
  local status=0
  /usr/bin/time -v -o "$build/time.txt" "$@" >/dev/null 2>&1 || status=$?
  local secs rss
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$build/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$build/time.txt")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$round" "$name" "$archive" "$secs" "$rss" "$status" >>"$programs"
}
for round in $(seq 1 "$rounds"); do
  for a in a b c; do
    run "$round" extract_all "$a" "$build/bench/extract_all" "$data/$a.lod" "$out"
    if [ -x "$build/cli/zorvik-cli" ]; then
      run "$round" zorvik-cli "$a" "$build/cli/zorvik-cli" extract -C "$out" "$data/$a.lod"
    fi
    run "$round" python "$a" python3 bench/reference_extract.py "$data/$a.lod" "$out"
  done
  # Hostile catalogs: loading run-on names; records that claim 4 GiB.
  run "$round" load_only h1 "$build/bench/extract_all" --load-only "$data/h1.lod" "$out"
  run "$round" extract_all h2 "$build/bench/extract_all" "$data/h2.lod" "$out"
done
rm -rf "$out"
echo "== load: $(cat /proc/loadavg)"

python3 bench/report.py "$build/bench.json" "$programs" "$data"
if [ -n "$shm" ]; then
  echo
  echo "=== The same with the outputs on tmpfs ==="
  python3 bench/report.py "$build/bench-tmpfs.json" - "$data"
fi
