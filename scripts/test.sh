#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

# The accessibility test reads the window through AT-SPI on a virtual X server.
scripts/deps.sh xvfb xauth dbus dbus-bin python3-pyatspi gir1.2-atspi-2.0 at-spi2-core
cmake -S . -B build -G Ninja
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j2
# The Debian package: built, installed, used and removed (as root only).
scripts/package-test.sh build
