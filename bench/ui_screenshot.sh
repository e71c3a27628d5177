#!/usr/bin/env bash
# Takes docs/screenshot.png: the real window on a virtual X server, with an
# archive open. Needs xvfb (xvfb-run), xauth and imagemagick (import).
# Usage: bench/ui_screenshot.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-gui}

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target ui_screenshot
work=/tmp/zorvik-screenshot  # its path shows in the window
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/games/data"

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  "$1" "$2/games/data/icons.lod" "$2/ready" &
  pid=$!
  for _ in $(seq 100); do [ -e "$2/ready" ] && break; sleep 0.1; done
  # The window without a frame (no window manager here): its client area.
  import -window root -crop 522x349+247+157 +repage "$3"
  kill "$pid"
' _ "$build/bench/ui_screenshot" "$work" docs/screenshot.png
echo "wrote docs/screenshot.png"
