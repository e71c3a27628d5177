#!/usr/bin/env bash
# Cross-builds the archive core, its tests and zorvik-cli as 32-bit Windows
# programs, runs the tests under wine through ctest, then runs zorvik-cli.exe
# under wine on a set of archives and checks that it gives the same output,
# files, messages and exit statuses as the Linux build, byte for byte.
#
# Usage: scripts/windows-test.sh
#   ZORVIK_LINUX_CLI=path  use this Linux zorvik-cli instead of building one
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# --- What is needed: the cross compiler, its zlib, wine for 32-bit programs.
packages=(cmake ninja-build g++ zlib1g-dev libicu-dev googletest libcli11-dev nlohmann-json3-dev
          g++-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# --- A private, headless wine: its own prefix in a temporary folder, no
# display, no offer to install Mono or Gecko, no debug chatter.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-wincmp.XXXXXX")
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT

echo "== wine: preparing a prefix"
wineserver -p  # one server for every program that follows, not one each
wineboot -i >/dev/null 2>&1

# --- Cross build and the core's tests under wine.
echo "== cross build (i686-w64-mingw32)"
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
  -DZORVIK_GUI=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j2
echo "== core tests under wine"
ctest --test-dir build-win --output-on-failure -j2

# --- zorvik-cli.exe against the Linux build.
linux_cli=${ZORVIK_LINUX_CLI:-}
if [ -z "$linux_cli" ]; then
  echo "== Linux build of zorvik-cli, for reference"
  cmake -S . -B build-win-linuxref -G Ninja -DZORVIK_GUI=OFF -DZORVIK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-win-linuxref -j2 --target zorvik-cli
  linux_cli=$root/build-win-linuxref/cli/zorvik-cli
fi
linux_cli=$(realpath "$linux_cli")
win_cli=$root/build-win/cli/zorvik-cli.exe

echo "== zorvik-cli.exe compared with the Linux build"
c++ -std=c++20 -O1 -I tests/support tests/windows/make_archives.cpp -lz -o "$work/make_archives"
"$work/make_archives" "$work/archives"

failures=0
# compare NAME ARGS…: runs both builds in the archives' folder, with "@OUT@"
# in ARGS standing for an output folder of each build's own, and compares
# exit status, standard output, standard error and the files written.
compare() {
  local name=$1
  shift
  local side
  for side in linux win; do
    mkdir -p "$work/$name"
    local args=("${@//@OUT@/$work/$name/out-$side}")
    set +e
    if [ $side = win ]; then
      (cd "$work/archives" && wine "$win_cli" "${args[@]}") >"$work/$name/stdout-$side" 2>"$work/$name/stderr-$side"
    else
      (cd "$work/archives" && "$linux_cli" "${args[@]}") >"$work/$name/stdout-$side" 2>"$work/$name/stderr-$side"
    fi
    echo $? >"$work/$name/status-$side"
    set -e
    if [ -d "$work/$name/out-$side" ]; then
      (cd "$work/$name/out-$side" && find . -mindepth 1 -printf '%P %m %s\n' | LC_ALL=C sort) >"$work/$name/files-$side"
    else
      : >"$work/$name/files-$side"
    fi
  done
  local what ok=1
  for what in status stdout stderr files; do
    if ! cmp -s "$work/$name/$what-linux" "$work/$name/$what-win"; then
      echo "FAIL $name: $what differs"
      diff "$work/$name/$what-linux" "$work/$name/$what-win" | head -20 || true
      ok=0
    fi
  done
  if [ -d "$work/$name/out-linux" ] && ! diff -r "$work/$name/out-linux" "$work/$name/out-win" >/dev/null; then
    echo "FAIL $name: file contents differ"
    ok=0
  fi
  if [ $ok = 1 ]; then
    echo "ok   $name (exit $(cat "$work/$name/status-win"), $(wc -l <"$work/$name/files-win") files)"
  else
    failures=$((failures + 1))
  fi
}
# expect NAME TEXT: the Windows build's standard error holds TEXT.
expect() {
  if ! grep -qF -- "$2" "$work/$1/stderr-win"; then
    echo "FAIL $1: no '$2' in: $(cat "$work/$1/stderr-win")"
    failures=$((failures + 1))
  fi
}

compare list-names list --json names.lod
compare list-table list names.lod
compare list-runon list --json runon.lod
compare list-absolute-path list --json "$work/archives/names.lod"
compare extract-all extract -C @OUT@ names.lod
compare extract-raw extract --raw -C @OUT@ names.lod
compare extract-named extract -C @OUT@ names.lod "Привет.txt" "Ёлка №1"
compare extract-cyrillic-folder extract -C @OUT@/Вывод names.lod
compare missing-archive list --json missing.lod
expect missing-archive "Файл не найден."
compare not-an-archive list --json notlod.bin
expect not-an-archive "Файл не соответствует формату LOD"
compare cut-stream extract --keep-going -C @OUT@ cut.lod
expect cut-stream "cut.txt: buffer error."
expect cut-stream "end.txt: Read beyond end of file."
# An existing output file without write permission: a read-only file to wine.
for side in linux win; do
  mkdir -p "$work/read-only-output/out-$side"
  echo old >"$work/read-only-output/out-$side/ro.txt"
  chmod 0444 "$work/read-only-output/out-$side/ro.txt"
done
compare read-only-output extract -C @OUT@ readonly.lod
expect read-only-output "ro.txt: File access denied."

# On a console the text is written as wide characters; a pseudo-terminal
# gives wine a console, whose text must come out as the same UTF-8.
if command -v script >/dev/null; then
  console=$(cd "$work/archives" && script -qec "wine '$win_cli' list names.lod; wine '$win_cli' list missing.lod" /dev/null || true)
  for text in "Привет.txt" "Ёлка №1" "Файл не найден."; do
    if ! grep -qF -- "$text" <<<"$console"; then
      echo "FAIL console: no '$text' on the console"
      failures=$((failures + 1))
    fi
  done
  [ $failures -eq 0 ] && echo "ok   console output"
fi

# The program carries its icon and version record (UTF-16 in the resources).
if python3 - "$win_cli" <<'PY'
import sys
exe = open(sys.argv[1], "rb").read()
for text in ("FileVersion", "1.0.0.0", "Зорвик LOD файлов: командная строка"):
    if text.encode("utf-16-le") not in exe:
        sys.exit("no '%s' in the version record" % text)
PY
then
  echo "ok   version record"
else
  echo "FAIL version record"
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures Windows comparison(s) failed"
  exit 1
fi
echo "== the Windows build matches the Linux build"
