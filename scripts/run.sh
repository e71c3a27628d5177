#!/usr/bin/env bash
# Installs what is missing, builds Zorvik and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target zorvik
exec build/app/zorvik "$@"
