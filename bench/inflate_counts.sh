#!/usr/bin/env bash
# Instructions (Ir) and simulated branch mispredictions (conditional and
# indirect) per inflated byte, for our decoder, zlib and libdeflate on
# literal-heavy, match-heavy, (b)-like and binary-like streams. The counts
# come from callgrind, so they do not depend on the machine's load.
# Usage: bench/inflate_counts.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target inflate_counts >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-10s %-11s %9s %12s %12s\n' workload decoder "Ir/byte" "mispred/KiB" "bytes"
for workload in literals matches b binary; do
  for decoder in ours libdeflate zlib; do
    valgrind --tool=callgrind --branch-sim=yes --instr-atstart=no \
      --callgrind-out-file="$out/cg" "$build/bench/inflate_counts" "$decoder" "$workload" \
      >"$out/stdout" 2>/dev/null
    bytes=$(awk '{print $3}' "$out/stdout")
    python3 - "$out/cg" "$workload" "$decoder" "$bytes" <<'PY'
import sys
path, workload, decoder, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
events, totals = None, None
for line in open(path):
    if line.startswith("events:"): events = line.split()[1:]
    if line.startswith("totals:") or line.startswith("summary:"): totals = [int(x) for x in line.split()[1:]]
v = dict(zip(events, totals))
miss = v.get("Bcm", 0) + v.get("Bim", 0)
print(f"{workload:<10} {decoder:<11} {v['Ir'] / n:9.2f} {miss / n * 1024:12.2f} {n:12d}")
PY
  done
done
