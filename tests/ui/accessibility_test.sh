#!/usr/bin/env bash
# Runs accessibility_test.py as CI does: a virtual X server of its own, a
# session bus of its own, and a time limit, so that no step can hang.
# Usage: accessibility_test.sh ZORVIK TWO_ENTRY_LOD_PY
set -euo pipefail
here=$(dirname "$0")
# Under the sanitizers leaks are looked for in the offscreen tests; on a real
# X server the font and D-Bus libraries keep caches until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
# Other test runs may start X servers at the same time: begin the search for
# a free display number at a random place.
exec timeout -k 5 90 xvfb-run -a -n $((100 + RANDOM % 800)) \
  dbus-run-session -- /usr/bin/python3 -u "$here/accessibility_test.py" "$@" </dev/null
