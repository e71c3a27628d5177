#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zorvik needs,
# skipping the ones already present. Usage: scripts/deps.sh [extra packages…]
# A package of another architecture ("wine32:i386") enables that architecture
# first.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev
  nlohmann-json3-dev help2man
  bash-completion man-db python3
  libgtest-dev
  qt6-base-dev
  appstream desktop-file-utils
  fonts-dejavu-core fonts-liberation
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
for p in "${missing[@]}"; do
  case "$p" in
    *:*)
      arch=${p##*:}
      dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
      ;;
  esac
done
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
