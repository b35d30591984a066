#!/bin/sh
# Runs a window test on a virtual X screen of the given size with a real window manager
# (openbox), which draws its own frame and tells it only once the window is mapped, as desktops
# do. Usage: under_window_manager.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
# Skips (77) where Xvfb or openbox is not installed.
set -u
size=$1
shift
for program in Xvfb openbox; do
    command -v "$program" >/dev/null 2>&1 || { echo "SKIP: $program is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb=
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
waited=0
until [ -s "$work/display" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt 200 ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "touch $work/managing" 2>"$work/openbox.log" &
wm=$!
waited=0
until [ -e "$work/managing" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt 200 ] || { echo "openbox did not start"; cat "$work/openbox.log"; exit 1; }
done

QT_QPA_PLATFORM=xcb "$@"
