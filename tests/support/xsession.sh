#!/usr/bin/env bash
# Runs one command in a virtual X server of its own, optionally under a real window manager.
#
#   xsession.sh [--wm] [--screen WxH] -- command args...
#
# The X server picks a free display number itself (-displayfd), so parallel runs never collide.
# With --wm, openbox manages the screen and the command starts only once openbox has announced
# itself on the root window (_NET_SUPPORTING_WM_CHECK). Both are stopped when the command ends;
# the command's exit status is the script's.
set -uo pipefail

wm=0
screen=1280x1024
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --screen) screen="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "xsession.sh: no command" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -auth /dev/null 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "xsession.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

if [ "$wm" = 1 ]; then
  # A home of its own: openbox writes its session files there, not into the user's.
  HOME="$work" XDG_CONFIG_HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  ready=0
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then ready=1; break; fi
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$ready" = 1 ] || { echo "xsession.sh: openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }
fi

"$@"
