#!/bin/bash
# Runs tests of a test program on a real X server with a window manager
# (Xvfb and openbox, which scripts/setup.sh installs), where every window
# gets the window manager's frame and title bar. Without them the tests are
# skipped, and under CI=true they fail.
# Usage: under_window_manager.sh <test program> <gtest filter> [twm|icewm|fluxbox|none] [screen]
# With twm: Debian's twm in place of openbox, a window manager that says
# nothing of its frames (no EWMH), set to place windows where they ask.
# With icewm or fluxbox: that window manager in place of openbox. With none:
# the X server alone, no window manager. screen: the screen's size
# (1280x1024 unless given).
set -u
program="$1"
filter="$2"
wm="${3:-openbox}"
screen="${4:-1280x1024}"
tools=(Xvfb)
[ "$wm" != none ] && tools+=("$wm")
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done
dir=$(mktemp -d)
chmod 700 "$dir"
server=""
manager=""
cleanup() {
  # A test may have left the manager held.
  [ -n "$manager" ] && kill -CONT "$manager" 2>/dev/null
  local started=($manager $server)
  if [ ${#started[@]} -gt 0 ]; then
    kill "${started[@]}" 2>/dev/null
    # What has not ended ten seconds after it was asked to is killed (a
    # window manager may stay when its X server has gone); the watch holds
    # none of the test's output open.
    ( sleep 10; kill -KILL "${started[@]}" 2>/dev/null ) > /dev/null 2>&1 &
    local watch=$!
    wait "${started[@]}" 2>/dev/null
    kill "$watch" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
export HOME="$dir" XDG_RUNTIME_DIR="$dir"
# Waits up to ten seconds for a file to be there and not empty.
wait_for_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The server chooses a free display number and writes it once it accepts
# connections.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3> "$dir/display" 2> "$dir/xvfb.log" &
server=$!
wait_for_file "$dir/display" || { echo "Xvfb did not start:"; cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"

if [ "$wm" = none ]; then
  :
elif [ "$wm" = twm ]; then
  # The tests wait for twm's own windows on the screen before they start.
  cat > "$dir/twmrc" <<'END'
RandomPlacement
UsePPosition "on"
NoGrabServer
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
END
  LC_ALL=C twm -f "$dir/twmrc" > "$dir/twm.log" 2>&1 &
  manager=$!
elif [ "$wm" = icewm ] || [ "$wm" = fluxbox ]; then
  # The tests wait for the window manager to say on the root window that it
  # manages the screen before they start. fluxbox sets no wallpaper: its
  # setter starts a while after that, and its message box when it fails
  # (no image viewer to set it) takes the keyboard in the middle of a test.
  if [ "$wm" = fluxbox ]; then
    mkdir -p "$HOME/.fluxbox"
    echo "background: none" > "$HOME/.fluxbox/overlay"
  fi
  "$wm" > "$dir/$wm.log" 2>&1 &
  manager=$!
else
  # openbox runs its start-up command once it manages the screen.
  openbox --sm-disable --startup "sh -c 'echo ready > $dir/managed'" > "$dir/openbox.log" 2>&1 &
  manager=$!
  wait_for_file "$dir/managed" || { echo "openbox did not start:"; cat "$dir/openbox.log"; exit 1; }
fi

# The tests may hold the manager a moment, to see windows framed late
# (none named: there is no window manager).
TALVOC_TEST_WINDOW_MANAGER="$manager" QT_QPA_PLATFORM=xcb "$program" --gtest_filter="$filter"
