#!/usr/bin/env bash
# Builds the Debian package, installs it as a user would (apt-get install
# ./build/zorvik_*.deb), checks what it put on the system and that the
# installed zorvik-cli works on an archive, then removes it and checks that
# nothing of it is left. Needs root and the packages the build uses, no
# network.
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

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null

for f in /usr/bin/zorvik /usr/bin/zorvik-cli \
    /usr/share/applications/zorvik.desktop \
    /usr/share/icons/hicolor/32x32/apps/zorvik.png \
    /usr/share/mime/packages/zorvik-lod.xml \
    /usr/share/man/man1/zorvik-cli.1 \
    /usr/share/bash-completion/completions/zorvik-cli; do
  [ -e "$f" ] || fail "not installed: $f"
done
# The MIME database has taken the type in (shared-mime-info's trigger).
[ -e /usr/share/mime/application/x-zorvik-lod.xml ] || fail "the MIME database lacks the type"
grep -q '^MimeType=application/x-zorvik-lod;$' /usr/share/applications/zorvik.desktop ||
  fail "the desktop entry does not open the MIME type"
MANPAGER=cat man -l /usr/share/man/man1/zorvik-cli.1 2>/dev/null | grep -q 'keep-old-files' ||
  fail "the manual page lacks the options"

# An archive of two entries, made here: "LOD\0", the count at 284, 32-byte
# records from 288 (name, position - 288, size), then the data.
python3 - "$work/game.lod" <<'PY'
import struct, sys
entries = [(b"readme.txt", b"hello from the package test\n"), (b"\xea\xe0\xf0\xf2\xe0.bin", b"map")]
head = bytearray(288)
head[0:4] = b"LOD\0"
struct.pack_into("<H", head, 284, len(entries))
records, data, at = b"", b"", 32 * len(entries)
for name, body in entries:
    records += name.ljust(16, b"\0") + struct.pack("<II", at, len(body)) + bytes(8)
    data += body
    at += len(body)
# Zeros at the end: an unpacking read looks at the two bytes 48 into every entry.
open(sys.argv[1], "wb").write(bytes(head) + records + data + bytes(64))
PY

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
