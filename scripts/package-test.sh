#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (any error fails; the
# warnings are shown) and its desktop files with their validators, installs
# it as a user would (apt-get install ./build/zorvik_*.deb), checks what it
# put on the system and that the installed zorvik-cli works on an archive,
# then removes it and checks that nothing of it is left. Needs root and the
# packages the build uses, no network.
#
# Usage: scripts/package-test.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if [ "$(id -u)" != 0 ]; then
  echo "package-test: skipped: installing a package needs root" >&2
  exit 0
fi

if dpkg -s zorvik >/dev/null 2>&1; then
  echo "package-test: skipped: a zorvik package is installed already; it is left alone" >&2
  exit 0
fi

scripts/deps.sh lintian  # with appstream and desktop-file-utils from the base list

rm -f "$build"/zorvik_*.deb
cmake --build "$build" --target package -j2
debs=("$build"/zorvik_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "package-test: no $build/zorvik_VERSION_amd64.deb" >&2; exit 1; }
deb=$(realpath "${debs[0]}")

work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  if dpkg -s zorvik >/dev/null 2>&1; then apt-get remove -y -q zorvik >/dev/null || true; fi
}
trap cleanup EXIT

fail() { echo "package-test: $*" >&2; exit 1; }

# What the package declares: its name, and Depends computed from the libraries.
[ "$(dpkg-deb -f "$deb" Package)" = zorvik ] || fail "the package is not named zorvik"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libc6*) ;; *) fail "Depends lacks the C library: $depends" ;; esac

# Debian's rules: lintian as the archive runs it. Errors fail the test; the
# warnings and notes are shown for whoever reads the log.
lintian_out=$(lintian --fail-on none --display-info "$deb" 2>&1) || fail "lintian did not run: $lintian_out"
[ -z "$lintian_out" ] || printf 'lintian:\n%s\n' "$lintian_out"
! grep -q '^E: ' <<<"$lintian_out" || fail "lintian found errors in $(basename "$deb")"

# The desktop's view of the package's files, unpacked: the metadata that
# software centres read (with the desktop entry and icon it names), and the
# desktop entry itself. No network: the picture's address is not fetched.
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate-tree --no-net --pedantic "$work/root" || fail "appstreamcli rejects the package's metadata"
desktop-file-validate "$work/root/usr/share/applications/zorvik.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null

for f in /usr/bin/zorvik /usr/bin/zorvik-cli \
    /usr/share/applications/zorvik.desktop \
    /usr/share/metainfo/io.github.zorvik.zorvik.metainfo.xml \
    /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/zorvik.png \
    /usr/share/icons/hicolor/scalable/apps/zorvik.svg \
    /usr/share/mime/packages/zorvik-lod.xml \
    /usr/share/man/man1/zorvik.1.gz /usr/share/man/man1/zorvik-cli.1.gz \
    /usr/share/doc/zorvik/copyright /usr/share/doc/zorvik/changelog.gz \
    /usr/share/bash-completion/completions/zorvik-cli; do
  [ -e "$f" ] || fail "not installed: $f"
done
# Linked against the system's zlib and C++ run time, so that their updates
# reach the programs.
for program in /usr/bin/zorvik /usr/bin/zorvik-cli; do
  libraries=$(ldd "$program")
  for library in libz.so.1 libstdc++.so.6; do
    grep -q "^[[:space:]]*$library " <<<"$libraries" || fail "$program does not load $library"
  done
done
# The MIME database has taken the type in (shared-mime-info's trigger).
[ -e /usr/share/mime/application/x-zorvik-lod.xml ] || fail "the MIME database lacks the type"
grep -q '^MimeType=application/x-zorvik-lod;$' /usr/share/applications/zorvik.desktop ||
  fail "the desktop entry does not open the MIME type"
MANPAGER=cat man -l /usr/share/man/man1/zorvik-cli.1.gz 2>/dev/null | grep -q 'keep-old-files' ||
  fail "the manual page lacks the options"
MANPAGER=cat man -l /usr/share/man/man1/zorvik.1.gz 2>/dev/null | grep -q 'zorvik-cli' ||
  fail "the window's manual page is not readable"

python3 tests/support/two_entry_lod.py "$work/game.lod"

version=$(zorvik-cli --version)
[ "$version" = "zorvik-cli $(dpkg-deb -f "$deb" Version)" ] || fail "--version says: $version"
listing=$(cd "$work" && zorvik-cli list game.lod)
expected="Index  Name        Position  Size
    0  readme.txt       352    28
    1  карта.bin        380     3"
[ "$listing" = "$expected" ] || fail "list says:
$listing"
[ "$(zorvik-cli cat "$work/game.lod" readme.txt)" = "hello from the package test" ] || fail "cat"

# The completion offers the archive's entries.
completions=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source /usr/share/bash-completion/completions/zorvik-cli
  COMP_WORDS=(zorvik-cli extract "$1" r); COMP_CWORD=3
  COMP_LINE="zorvik-cli extract $1 r"; COMP_POINT=${#COMP_LINE}
  _zorvik_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$work/game.lod")
[ "$completions" = "readme.txt" ] || fail "completion offers: $completions"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -q zorvik >/dev/null
for f in /usr/bin/zorvik /usr/bin/zorvik-cli /usr/share/mime/packages/zorvik-lod.xml; do
  [ ! -e "$f" ] || fail "left after removal: $f"
done
echo "package-test: $(basename "$deb") installed, used and removed"
