# Sourced by the tests that drive the installed program's window: runs the test again under a
# virtual display when it has none, starts `routefinder` with a home folder of its own and waits
# for its window, which it leaves in $window and the program's process in $program.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi
title='Задача нахождения кротчайшего пути в транспортной сети!'
work="$(mktemp -d)"
export HOME="$work/home"
mkdir "$HOME"
routefinder >"$work/program.log" 2>&1 &
program=$!
stop_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  rm -rf "$work"
}
trap stop_program EXIT
# The window by its title, shown; xdotool waits for it until the time is up.
window="$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)" || {
  echo "no window titled $title within 60 s; the program said:" >&2
  cat "$work/program.log" >&2
  exit 1
}
echo "window $window: $title"
