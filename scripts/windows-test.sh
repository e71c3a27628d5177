#!/usr/bin/env bash
# Cross-builds the archive core, the window (zorvik.exe, native Win32), their
# tests and zorvik-cli as Windows programs, runs the tests under wine through
# ctest (the window's headless, on wine's null display driver), then runs
# zorvik-cli.exe under wine on a set of archives and checks that it gives the
# same output, files, messages and exit statuses as the Linux build, byte for
# byte. The 32-bit build is tested where the machine runs 32-bit code, the
# 64-bit build under 64-bit wine elsewhere; the log says which.
#
# Usage: scripts/windows-test.sh
#   ZORVIK_LINUX_CLI=path  use this Linux zorvik-cli instead of building one
#   ZORVIK_WINE64=1        test the 64-bit build even where 32-bit code runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# --- Which Windows build can run here. Some kernels run no 32-bit x86 code
# at all (wine's 32-bit loader then fails with "Exec format error"); there the
# 32-bit programs are still built and checked, and the tests run on the 64-bit
# build under 64-bit wine instead. ZORVIK_WINE64=1 takes that path anyway.
# The probe is the smallest 32-bit Linux program: it only exits with 0.
runs_32bit() {
  local probe
  probe=$(mktemp "${TMPDIR:-/tmp}/zorvik-probe32.XXXXXX")
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\xb8\x01\x00\x00\x00\xcd\x80' >"$probe"
  chmod +x "$probe"
  local status=0
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return $status
}
if [ "${ZORVIK_WINE64:-0}" != 0 ]; then
  bits=64
  why="ZORVIK_WINE64 is set"
elif runs_32bit; then
  bits=32
  why="this machine runs 32-bit code"
else
  bits=64
  why="this machine runs no 32-bit code"
fi

# --- What is needed: both cross compilers, their zlib, and the wine that can
# run here.
wine_packages=(wine wine64)
[ $bits = 32 ] && wine_packages+=(wine32:i386)
scripts/deps.sh googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev \
  python3 "${wine_packages[@]}"

# --- Cross builds. The 32-bit programs are what Windows users get; they are
# built and checked on every machine.
cross_build() {  # cross_build DIR TRIPLE
  cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2.cmake" \
    -DZORVIK_GUI=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$1" -j2
}
# check_pe DIR MACHINE: every program in DIR is a Windows program for MACHINE
# (0x14c: 32-bit x86, 0x8664: x86-64).
check_pe() {
  python3 - "$@" <<'PY2'
import pathlib, struct, sys
folder, machine = pathlib.Path(sys.argv[1]), int(sys.argv[2], 16)
exes = sorted(folder.rglob("*.exe"))
if not exes:
    sys.exit(f"no programs in {folder}")
for exe in exes:
    data = exe.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{exe}: not a Windows program")
    got = struct.unpack_from("<H", data, pe + 4)[0]
    if got != machine:
        sys.exit(f"{exe}: machine {got:#x}, expected {machine:#x}")
print(f"ok   {len(exes)} programs in {folder} are PE files for machine {machine:#x}")
PY2
}
echo "== cross build (i686-w64-mingw32)"
cross_build build-win i686-w64-mingw32
check_pe build-win 14c
echo "ok   zorvik.exe (32-bit): $(stat -c %s build-win/win32/zorvik.exe) bytes"
if [ $bits = 32 ]; then
  build=build-win
  wine=wine
else
  echo "== cross build (x86_64-w64-mingw32)"
  cross_build build-win64 x86_64-w64-mingw32
  check_pe build-win64 8664
  echo "ok   zorvik.exe (64-bit): $(stat -c %s build-win64/win32/zorvik.exe) bytes"
  build=build-win64
  wine=/usr/lib/wine/wine64
  export WINEARCH=win64 WINELOADER=$wine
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
if ! wineserver -p 2>/dev/null || ! "$wine" wineboot -i >/dev/null 2>&1 ||
   ! "$wine" cmd /c exit 0 >/dev/null 2>&1; then
  echo "SKIPPED: no wine runs on this machine; the Windows programs were built and checked, not run"
  exit 0
fi
# The window's tests create real windows: on wine's null display driver they
# need no display at all. The processes that wineboot left running still
# have the old driver: restart them.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -p 2>/dev/null || true
"$wine" cmd /c exit 0 >/dev/null 2>&1 || true  # wine's services up again before the timed runs
echo "== Windows tests: the ${bits}-bit build ($build) under $(basename "$wine"), as $why"

echo "== core and window tests under wine (window_tests: the behaviour; win32_face_tests: zorvik.exe's window)"
ctest --test-dir "$build" --output-on-failure -j2

# --- The installer (zorvik-VERSION-x64.msi / -x86.msi): installed, used,
# upgraded and removed under wine; the 32-bit one at least made where only
# the 64-bit build runs.
other_build=""
[ "$build" = build-win ] || other_build=build-win
# The installer's test waits for wine to settle between its steps, which a
# persistent server never does: from here on the server ends with its last
# program.
wineserver -k 2>/dev/null || true
scripts/msi-test.sh "$build" "$wine" $other_build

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
win_cli=$root/$build/cli/zorvik-cli.exe

echo "== zorvik-cli.exe compared with the Linux build"
# The archives are written by the Windows build of tests/cli_parity/make_archives.
"$wine" "$build/tests/cli_parity/make_archives.exe" "$work/archives"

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
      (cd "$work/archives" && "$wine" "$win_cli" "${args[@]}") >"$work/$name/stdout-$side" 2>"$work/$name/stderr-$side"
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
# An existing output file without write permission: a read-only file to wine.
for side in linux win; do
  mkdir -p "$work/read-only-output/out-$side"
  echo old >"$work/read-only-output/out-$side/ro.txt"
  chmod 0444 "$work/read-only-output/out-$side/ro.txt"
done
compare read-only-output extract -C @OUT@ readonly.lod
expect read-only-output "ro.txt: File access denied."

# Names Windows reserves: refused with a message before anything is written;
# the other entries are written (the Linux build writes all four).
mkdir -p "$work/reserved/out"
set +e
(cd "$work/archives" && "$wine" "$win_cli" extract --keep-going -C "$work/reserved/out" reserved.lod) \
  >/dev/null 2>"$work/reserved/stderr-win"
reserved_status=$?
set -e
reserved_files=$(cd "$work/reserved/out" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
if [ $reserved_status = 1 ] && [ "$reserved_files" = "fine.txt " ]; then
  echo "ok   reserved names (exit 1, fine.txt only)"
else
  echo "FAIL reserved names: exit $reserved_status, files: $reserved_files"
  failures=$((failures + 1))
fi
for name in CON com1.txt dot.; do
  expect reserved "$name: File name is reserved on Windows."
done

# On a console the text is written as wide characters; a pseudo-terminal
# gives wine a console, whose text must come out as the same UTF-8.
if command -v script >/dev/null; then
  console=$(cd "$work/archives" && script -qec "'$wine' '$win_cli' list names.lod; '$wine' '$win_cli' list missing.lod" /dev/null || true)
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

# The window's manifest: version 6 of the common controls (the question's
# task dialog) and DPI awareness per monitor (the window lays itself out again
# when it moves to a screen of another scale).
if python3 - "$root/$build/win32/zorvik.exe" <<'PY'
import sys
exe = open(sys.argv[1], "rb").read()
for text in (b"Microsoft.Windows.Common-Controls", b"<dpiAware", b"true/pm", b"PerMonitorV2"):
    if text not in exe:
        sys.exit("no '%s' in the manifest" % text.decode())
PY
then
  echo "ok   zorvik.exe manifest"
else
  echo "FAIL zorvik.exe manifest"
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures Windows comparison(s) failed"
  exit 1
fi
echo "== the Windows build matches the Linux build"
