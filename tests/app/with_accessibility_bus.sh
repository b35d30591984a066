#!/bin/sh
# Runs a window test where an assistive tool would watch it: on the X platform of a virtual
# display, with a session bus and the accessibility bus a desktop starts, so that Qt's
# accessibility is on and the test's own update handler receives every event the window sends
# (no event goes on to the bus). Usage: with_accessibility_bus.sh TEST [ARGS...]
set -eu
launcher=/usr/libexec/at-spi-bus-launcher
for tool in dbus-run-session "$launcher"; do
  command -v "$tool" >/dev/null || { echo "with_accessibility_bus: $tool is missing" >&2; exit 1; }
done
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec "$(dirname "$0")/../support/on_virtual_display.sh" dbus-run-session -- sh -c '
  "$0" --launch-immediately >/dev/null 2>&1 &
  bus=$!
  status=0
  "$@" || status=$?
  kill "$bus" 2>/dev/null || true
  exit "$status"' "$launcher" "$@"
