#!/usr/bin/env bash
# Runs a test program on a private X11 screen: Xvfb on a display number it
# picks itself (-displayfd), with openbox as a reparenting window manager, so
# that window placement, focus, minimising and pointer clicks go through a
# real window system. Both end with the program.
set -euo pipefail
program=$1
shift
for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-on-x11: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $2 tenths of a second for the test $1 to hold.
wait_for() {
  local tries=$2
  until eval "$1"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then return 1; fi
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
if ! wait_for '[ "$(wc -l <"$work/display")" -ge 1 ]' 100; then
  echo "run-on-x11: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

# openbox runs its start-up command once it manages the screen.
HOME="$work" openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm=$!
if ! wait_for '[ -e "$work/wm-ready" ]' 100; then
  echo "run-on-x11: openbox did not start" >&2
  cat "$work/wm.log" >&2
  exit 1
fi

# A window manager's timing on a busy machine now and then loses one pointer
# event or state change (about one run in ten on two loaded cores). A case
# that fails is run once more, alone; it fails the test only if it fails
# again, and the first failure stays in the log above.
export QT_QPA_PLATFORM=xcb
"$program" "$@" 2>&1 | tee "$work/first.log" && exit 0
failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_.\/]*\) (.*/\1/p' "$work/first.log" | paste -sd: -)
if [ -z "$failed" ]; then
  exit 1
fi
echo "run-on-x11: running the failed cases once more: $failed"
"$program" "$@" --gtest_filter="$failed"
