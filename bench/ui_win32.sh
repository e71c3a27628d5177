#!/usr/bin/env bash
# The Win32 window under wine: the figures (opening a 65535-entry archive,
# Save all through the window against zorvik-cli.exe extract on the same
# archive, the sizes of zorvik.exe) and docs/screenshot-windows.png, the
# window with an archive open on a virtual X server, with the dialog "Найти"
# (-find.png), a look at a picture (-preview.png) and a look stepped on to
# it (docs/images/preview-stepped-win32.png).
# Usage: bench/ui_win32.sh [bench|screenshot|all]   (64-bit build, wine64)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
build=build-win64
wine=/usr/lib/wine/wine64

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/x86_64-w64-mingw32.cmake" \
  -DZORVIK_GUI=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target ui_win32 zorvik zorvik-cli

export WINEARCH=win64 WINELOADER=$wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-wine.XXXXXX")
export WINEPREFIX
work=/tmp/zorvik-win32  # its path shows in the window
rm -rf "$work"
mkdir -p "$work/games/data"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT

# Everything runs on one virtual X server with wine's own X driver.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  what=$1 build=$2 wine=$3 work=$4
  "$wine" wineboot -i >/dev/null 2>&1
  if [ "$what" != screenshot ]; then
    echo "zorvik.exe (64-bit): $(stat -c %s "$build/win32/zorvik.exe") bytes"
    [ -e build-win/win32/zorvik.exe ] && echo "zorvik.exe (32-bit): $(stat -c %s build-win/win32/zorvik.exe) bytes"
    "$wine" "$build/bench/ui_win32.exe" bench "$work/bench" 2000
    for run in 1 2 3; do
      rm -rf "$work/bench/cli-out"
      start=$(date +%s%N)
      "$wine" "$build/cli/zorvik-cli.exe" extract -C "$work/bench/cli-out" "$work/bench/many-2000.lod"
      end=$(date +%s%N)
      echo "save all, zorvik-cli.exe extract  $(( (end - start) / 1000000 )) ms  (run $run, $(ls "$work/bench/cli-out" | wc -l) files)"
    done
  fi
  if [ "$what" != bench ]; then
    # A path as Windows writes it: wine shows the root of the file system
    # as drive Z:.
    for extra in "" find preview stepped; do
      file="docs/screenshot-windows${extra:+-$extra}.png"
      [ "$extra" = stepped ] && file=docs/images/preview-stepped-win32.png
      "$wine" "$build/bench/ui_win32.exe" show "Z:${work//\//\\}\\games\\data\\icons.lod" $extra &
      pid=$!
      sleep 8
      # No window manager runs here, so the windows have no frame: the
      # screen cut to what is not black is the windows.
      import -window root png:- | convert - -trim +repage "$file"
      kill "$pid"
      wait "$pid" 2>/dev/null || true
      echo "wrote $file"
    done
    # The find dialog where it opens, beside the window.
    cp docs/screenshot-windows-find.png docs/images/find-placed-win32.png
    "$wine" "$build/bench/ui_win32.exe" fit "Z:${work//\//\\}\\map.lod" "Z:${PWD//\//\\}\\docs\\images\\preview-fit-win32.png"
    echo "wrote docs/images/preview-fit-win32.png"
  fi
' _ "$what" "$build" "$wine" "$work"
