#!/usr/bin/env bash
# Takes docs/screenshot.png: the real window on a virtual X server, with an
# archive open; and docs/screenshot-find.png (the dialog "Найти" over it) and
# docs/screenshot-preview.png (a look at a picture). Needs xvfb (xvfb-run),
# xauth and imagemagick (import).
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

# shot WHAT CROP FILE: the screen with the window (and WHAT: find,
# preview) up, cut to CROP. No window manager runs here, so a window has no
# frame and a new one sits at the top left corner.
shot() {
  rm -f "$work/ready"
  xvfb-run -a -s "-screen 0 1100x700x24" bash -c '
    "$1" "$2/games/data/icons.lod" "$2/ready" "$3" &
    pid=$!
    for _ in $(seq 100); do [ -e "$2/ready" ] && break; sleep 0.1; done
    import -window root -crop "$4" +repage "$5"
    kill "$pid"
  ' _ "$build/bench/ui_screenshot" "$work" "$1" "$2" "$3"
}
shot "" 522x349+247+157 docs/screenshot.png
shot find 522x349+247+157 docs/screenshot-find.png
shot preview 640x480+0+0 docs/screenshot-preview.png
shot stepped 640x480+0+0 docs/images/preview-stepped-qt.png
# The find dialog where it opens, beside the window: the whole screen.
shot find 1100x700+0+0 docs/images/find-placed-qt.png
xvfb-run -a -s "-screen 0 1100x700x24" "$build/bench/ui_screenshot" "$work/map.lod" docs/images/preview-fit-qt.png fit
echo "wrote docs/screenshot.png, docs/screenshot-find.png, docs/screenshot-preview.png, docs/images/preview-stepped-qt.png, docs/images/find-placed-qt.png, docs/images/preview-fit-qt.png"
