#!/usr/bin/env bash
# Runs accessibility_test.py as CI does: a virtual X server of its own, a
# session bus of its own, and a time limit, so that no step can hang.
# Usage: accessibility_test.sh ZORVIK TWO_ENTRY_LOD_PY
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Under the sanitizers leaks are looked for in the offscreen tests; on a real
# X server the font and D-Bus libraries keep caches until the process ends.
# The X keyboard library copies counted names out of the server's replies
# with strndup, which strict string checks take for strings that must end in
# a zero: that is the library's way, not ours, and only a real X server gets
# there, so here the checks are the sanitizer's usual ones.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0:strict_string_checks=0"

# The X server picks a free display number itself and says which once it
# takes connections: other test runs may start servers at the same time. It
# must not reset when its last client goes (the accessibility bus's launcher
# looks at the display and leaves): a client that connects meanwhile fails.
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 $xvfb 2>/dev/null || { cat "$work/log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL the X server did not start" >&2; exit 1; }
display=$(head -1 "$work/display")
# The server has said its number; its socket is there before a client needs it.
for _ in $(seq 100); do
  [ -S "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
export DISPLAY=":$display"
unset WAYLAND_DISPLAY XAUTHORITY
timeout -k 5 90 dbus-run-session -- /usr/bin/python3 -u "$here/accessibility_test.py" "$@" </dev/null
