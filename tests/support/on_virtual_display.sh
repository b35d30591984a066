#!/bin/sh
# Runs a command on the X platform of a virtual display of its own. Xvfb picks a display no
# other server on the machine holds, a chroot's or a container's included, which xvfb-run's
# look at the lock files of its own /tmp cannot see. Usage: on_virtual_display.sh COMMAND [ARG...]
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "on_virtual_display: Xvfb is missing" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display's number once it accepts clients; up to 20 s.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/Xvfb.log" &
xvfb=$!
waited=0
until [ -s "$work/display" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt 200 ] || { echo "Xvfb did not start"; cat "$work/Xvfb.log"; exit 1; }
done
DISPLAY=:$(cat "$work/display")
export DISPLAY
QT_QPA_PLATFORM=xcb "$@"
