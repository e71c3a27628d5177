#!/usr/bin/env bash
# Builds the Windows installer (`cmake --build BUILD --target package`) and
# tries it under wine as a Windows user would: installs it silently, checks
# the files, the Start-menu shortcut and the file types, runs the installed
# zorvik-cli.exe, opens an archive through its file type as Explorer's
# double-click does, upgrades it in place with a later version, uninstalls
# it and checks that nothing of it is left, in the files or the registry.
#
# Usage: scripts/msi-test.sh BUILD WINE [OTHER_BUILD]
#   BUILD: a Windows build folder with the window (build-win64, build-win)
#   WINE:  the wine that runs that build (wine, or /usr/lib/wine/wine64 with
#          WINEARCH=win64 and WINELOADER set)
#   OTHER_BUILD: a build whose installer is only made and checked, not run
#          (the 32-bit one, where this machine runs no 32-bit code)
# scripts/windows-test.sh calls it with its own private wine prefix
# (WINEPREFIX, null display driver); without WINEPREFIX it makes one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:?usage: scripts/msi-test.sh BUILD WINE [OTHER_BUILD]}
wine=${2:?usage: scripts/msi-test.sh BUILD WINE [OTHER_BUILD]}
other=${3:-}

fail() { echo "FAIL msi: $*" >&2; exit 1; }

scripts/deps.sh wixl msitools unzip

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-msi.XXXXXX")
own_prefix=0
if [ -z "${WINEPREFIX:-}" ]; then
  own_prefix=1
  WINEPREFIX=$work/prefix
  export WINEPREFIX WINEDEBUG=-all LC_ALL=C.UTF-8
  unset DISPLAY WAYLAND_DISPLAY
  "$wine" wineboot -i >/dev/null 2>&1 || fail "wine cannot make a prefix here"
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
fi
# No menu entries or file types of the host's desktop made from the
# installer's: the test must leave the host as it was.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
cleanup() {
  if [ $own_prefix = 1 ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

version=$(sed -n 's/^project(zorvik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
# make_installer BUILD: builds BUILD's package target and prints the path of
# its installer, checked for its name and its platform.
make_installer() {
  rm -f "$1"/zorvik-*.msi "$1"/zorvik-*-windows.zip
  cmake --build "$1" --target package -j2 >"$work/package.log" 2>&1 || {
    cat "$work/package.log" >&2
    fail "cmake --build $1 --target package failed"
  }
  local m arch platform
  for m in "$1"/zorvik-*.msi; do
    case "$(basename "$m")" in
      "zorvik-$version-x64.msi") arch=x64 platform=x64 ;;
      "zorvik-$version-x86.msi") arch=x86 platform=Intel ;;
      *) fail "no zorvik-$version-x64.msi or -x86.msi in $1: $(ls "$1"/*.msi 2>&1)" ;;
    esac
    [ -f "$1/zorvik-$version-windows.zip" ] || fail "no zip beside $(basename "$m")"
    msiinfo suminfo "$m" | grep -q "^Template: $platform;" || fail "$(basename "$m") is not for $platform"
    echo "ok   $(basename "$m") ($(stat -c %s "$m") bytes, $arch) beside the zip" >&2
    echo "$m"
  done
}
if [ -n "$other" ]; then
  echo "== the installer of $other (made and checked, not run here)"
  make_installer "$other" >/dev/null
fi
echo "== the installer: $build"
msi=$(make_installer "$build")
zip=$build/zorvik-$version-windows.zip

# A later version of the same files, for the upgrade: the installer's own
# script run on the zip's contents.
mkdir -p "$work/staged" "$work/later"
unzip -q "$zip" -d "$work/staged"
eval "$(sed -n 's/^set(\(CPACK_ZORVIK_[A-Z0-9_]*\) "\(.*\)")$/\1="\2"/p' "$build/CPackConfig.cmake")"
later_version=${version%.*}.$((${version##*.} + 1))
cmake -DCPACK_TEMPORARY_INSTALL_DIRECTORY="$work/staged" -DCPACK_TOPLEVEL_DIRECTORY="$work/later" \
  -DCPACK_PACKAGE_DIRECTORY="$work/later" -DCPACK_PACKAGE_VERSION="$later_version" \
  -DCPACK_ZORVIK_MSI_NAME=later.msi -DCPACK_ZORVIK_MSI_ARCH="$CPACK_ZORVIK_MSI_ARCH" \
  -DCPACK_ZORVIK_WIN64="$CPACK_ZORVIK_WIN64" -DCPACK_ZORVIK_PROGRAM_FILES="$CPACK_ZORVIK_PROGRAM_FILES" \
  -DCPACK_ZORVIK_WXS="$CPACK_ZORVIK_WXS" -DCPACK_ZORVIK_ICON="$CPACK_ZORVIK_ICON" \
  -DCPACK_ZORVIK_PUBLISHER="$CPACK_ZORVIK_PUBLISHER" \
  -P cmake/msi.cmake >/dev/null || fail "no installer of version $later_version"

# The probe that finds the window an archive opened in (tests/msi/).
case "$CPACK_ZORVIK_MSI_ARCH" in
  x64) triple=x86_64-w64-mingw32 ;;
  *) triple=i686-w64-mingw32 ;;
esac
"$triple-gcc" -municode -O1 -o "$work/window_probe.exe" tests/msi/window_probe.c -lcomctl32 ||
  fail "the window probe does not build"
# In a folder of Cyrillic letters and under a name with a space, as users'
# archives are: the file type's command must pass the path whole.
archive="$work/Игры/my game.lod"
mkdir -p "$work/Игры"
python3 tests/support/two_entry_lod.py "$archive"

# What the system looks like before: every file of drive C: (the temporary
# folders aside) and both registry hives, to compare after the uninstall
# (tests/msi/traces.py).
snapshot() {  # snapshot NAME
  mkdir -p "$work/$1"
  (cd "$WINEPREFIX/drive_c" && find . -iname temp -prune -o -printf '%p\n' | LC_ALL=C sort) >"$work/$1/files.txt"
  "$wine" reg export HKLM "$work/$1/hklm.reg" /y >/dev/null 2>&1 || fail "reg export HKLM"
  "$wine" reg export HKCU "$work/$1/hkcu.reg" /y >/dev/null 2>&1 || fail "reg export HKCU"
}
wineserver -w 2>/dev/null || true
snapshot before

# A 32-bit installer on 64-bit Windows writes its keys into the registry's
# 32-bit view. Windows shares file types between the views; wine does not:
# read the keys, and open the archive, as a 32-bit program would there.
view=()
start=start
if [ "$CPACK_ZORVIK_MSI_ARCH" = x86 ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  view=(/reg:32)
  start='C:\windows\syswow64\start.exe'
fi
reg_default() {  # reg_default KEY: the key's default value, or nothing
  "$wine" reg query "$1" /ve "${view[@]}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *(Default) *REG_SZ *//p; s/^ *<NO NAME> *REG_SZ *//p' | head -n 1
}

echo "== install: msiexec /i $(basename "$msi") /qn"
"$wine" msiexec /i "$(winepath -w "$msi" 2>/dev/null)" /qn || fail "msiexec /i failed: $?"

# The file types, and where they say the program is.
command=$(reg_default 'HKLM\Software\Classes\Zorvik.LodArchive\shell\open\command')
# A 64-bit program in Program Files; a 32-bit one there or, on 64-bit
# Windows, in Program Files (x86).
case "$CPACK_ZORVIK_MSI_ARCH:$command" in
  *:'"C:\Program Files\Zorvik\zorvik.exe" "%1"') ;;
  x86:'"C:\Program Files (x86)\Zorvik\zorvik.exe" "%1"') ;;
  *) fail "the file type's command is: $command" ;;
esac
for ext in .lod .dod .mm6; do
  [ "$(reg_default "HKLM\\Software\\Classes\\$ext")" = Zorvik.LodArchive ] ||
    fail "$ext is not a Zorvik.LodArchive"
  "$wine" reg query "HKLM\\Software\\Classes\\$ext\\OpenWithProgids" /v Zorvik.LodArchive "${view[@]}" >/dev/null 2>&1 ||
    fail "$ext does not offer Zorvik in Open with"
done
echo "ok   file types .lod .dod .mm6 open in: $command"

exe_win=${command#\"}
exe_win=${exe_win%%\"*}
dir=$(dirname "$(winepath -u "$exe_win" 2>/dev/null)")
for name in zorvik.exe zorvik-cli.exe README.txt LICENSE.txt; do
  [ -f "$dir/$name" ] || fail "not installed: $dir/$name"
  unzip -p "$zip" "$name" | cmp -s - "$dir/$name" || fail "$name differs from the zip's"
done
grep -qx 'MIT License' "$dir/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
echo "ok   zorvik.exe, zorvik-cli.exe, README.txt, LICENSE.txt in ${exe_win%\\*}, as in the zip"

# All users' Start menu on Windows; wine puts it in the user's.
shortcut=$(find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" \
  -path '*/Start Menu/Programs/Зорвик LOD файлов.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut \"Зорвик LOD файлов\""
python3 - "$shortcut" "$exe_win" <<'PY' || fail "the shortcut does not start $exe_win"
import sys
link, target = open(sys.argv[1], "rb").read(), sys.argv[2]
sys.exit(0 if target.encode("utf-16-le") in link or target.encode("cp1251") in link else 1)
PY
echo "ok   Start-menu shortcut \"Зорвик LOD файлов\" starts zorvik.exe"

got=$("$wine" "$dir/zorvik-cli.exe" --version 2>&1 | tr -d '\r')
[ "$got" = "zorvik-cli $version" ] || fail "installed zorvik-cli.exe --version says: $got"
echo "ok   installed zorvik-cli.exe --version: $got"

# Explorer's double-click: `start` hands the document to ShellExecute, which
# finds the program through the file type's command. The probe waits for the
# window that shows the archive, reads its caption and row count, and closes
# it; `start /wait` returns when zorvik.exe has ended.
"$wine" "$start" /wait /unix "$archive" >/dev/null 2>&1 &
opened=$!
probe=$("$wine" "$work/window_probe.exe" 'Игры\my game.lod' 60 2>&1 | tr -d '\r') || {
  kill $opened 2>/dev/null || true
  fail "no window opened \"my game.lod\" through the file type: $probe"
}
grep -qx 'rows: 2' <<<"$probe" || fail "the window opened through the file type shows: $probe"
for _ in $(seq 60); do kill -0 $opened 2>/dev/null || break; sleep 1; done
if kill -0 $opened 2>/dev/null; then
  kill $opened 2>/dev/null || true
  fail "zorvik.exe did not end when its window was closed"
fi
echo "ok   \"my game.lod\" opened by its file type: $(head -n 1 <<<"$probe"), $(tail -n 1 <<<"$probe")"

echo "== upgrade in place: msiexec /i (version $later_version) /qn"
"$wine" msiexec /i "$(winepath -w "$work/later/later.msi" 2>/dev/null)" /qn || fail "the upgrade failed: $?"
wineserver -w 2>/dev/null || true
"$wine" reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' "$work/uninstall.reg" /y "${view[@]}" >/dev/null 2>&1
installed=$(iconv -f UTF-16LE -t UTF-8 "$work/uninstall.reg" | tr -d '\r' | grep -c '^"DisplayName"="Zorvik"$' || true)
[ "$installed" = 1 ] || fail "after the upgrade $installed products named Zorvik are installed"
iconv -f UTF-16LE -t UTF-8 "$work/uninstall.reg" | tr -d '\r' | grep -qx "\"DisplayVersion\"=\"$later_version\"" ||
  fail "the upgrade did not install version $later_version"
[ -f "$dir/zorvik.exe" ] && [ -f "$shortcut" ] || fail "the upgrade lost the program or its shortcut"
echo "ok   one Zorvik installed, version $later_version, in the same place"
# One publisher: the add/remove entry's, and the version record of the
# program that the shortcut starts.
iconv -f UTF-16LE -t UTF-8 "$work/uninstall.reg" | tr -d '\r' | grep -qx "\"Publisher\"=\"$CPACK_ZORVIK_PUBLISHER\"" ||
  fail "the add/remove entry's publisher is not $CPACK_ZORVIK_PUBLISHER"
python3 - "$dir/zorvik.exe" "$CPACK_ZORVIK_PUBLISHER" <<'PY' || fail "zorvik.exe names no publisher $CPACK_ZORVIK_PUBLISHER"
import re, sys
exe, publisher = open(sys.argv[1], "rb").read(), sys.argv[2]
# The key, its NUL and the padding to 32 bits, then the value.
found = re.search(re.escape("CompanyName".encode("utf-16-le")) + b"(?:\0\0)+" +
                  re.escape(publisher.encode("utf-16-le")) + b"\0\0", exe)
sys.exit(0 if found else 1)
PY
echo "ok   publisher \"$CPACK_ZORVIK_PUBLISHER\" in the add/remove entry and in zorvik.exe"

echo "== uninstall: msiexec /x /qn"
"$wine" msiexec /x "$(winepath -w "$work/later/later.msi" 2>/dev/null)" /qn || fail "msiexec /x failed: $?"
wineserver -w 2>/dev/null || true
[ ! -e "$dir" ] || fail "left after the uninstall: $dir"
[ ! -e "$shortcut" ] || fail "left after the uninstall: the shortcut"
for key in 'HKLM\Software\Classes\Zorvik.LodArchive' 'HKLM\Software\Classes\.lod' \
    'HKLM\Software\Classes\.dod' 'HKLM\Software\Classes\.mm6'; do
  ! "$wine" reg query "$key" "${view[@]}" >/dev/null 2>&1 || fail "left after the uninstall: $key"
done
snapshot after
python3 tests/msi/traces.py "$work/before" "$work/after" || fail "the uninstall left these traces"
echo "ok   nothing left: the files of drive C: and the registry are as before the install"
echo "== the installer installs, opens archives, upgrades and uninstalls cleanly"
