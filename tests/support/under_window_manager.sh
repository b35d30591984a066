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

# Waits up to 20 s for a file that a program writes once it is ready; its log if it never does.
wait_for() {
    waited=0
    until [ -s "$1" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt 200 ] || { echo "$2 did not start"; cat "$work/$2.log"; exit 1; }
    done
}

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/Xvfb.log" &
xvfb=$!
wait_for "$work/display" Xvfb
DISPLAY=:$(cat "$work/display")
export DISPLAY

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "sh -c 'echo 1 >$work/managing'" >"$work/openbox.log" 2>&1 &
wm=$!
wait_for "$work/managing" openbox

QT_QPA_PLATFORM=xcb "$@"
