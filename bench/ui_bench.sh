#!/usr/bin/env bash
# The window's speed: opening a 65535-entry archive and Save all, against
# zorvik-cli extract on the same archive.
# Usage: bench/ui_bench.sh [BUILD-DIR] [ui_bench options: --archive PATH,
#        --rounds N, --cli-arg ARG]   (BUILD-DIR default build-bench/gui)
# bench/run.sh runs it on the benchmark's archive (a). Runs under a real X
# server (xvfb-run) when there is one, else offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench/gui}
shift || true

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target ui_bench zorvik-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/ui_bench" "$work" "$build/cli/zorvik-cli" "$@"
else
  QT_QPA_PLATFORM=offscreen "$build/bench/ui_bench" "$work" "$build/cli/zorvik-cli" "$@"
fi
