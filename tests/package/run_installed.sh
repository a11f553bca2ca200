#!/usr/bin/env bash
# Starts the installed program through its start-up script on a virtual X server as a user, and
# waits for what should come of it, answering every message box of the program ("Trivan05 …")
# with its default button:
#   window NAME   a visible window whose name matches NAME (the settings window: "servis"); the
#                 program is then ended
#   file PATH     the file PATH appears (what a started installer writes); the program must then
#                 end by itself within ten seconds, as it does when it hands over to the installer
# Without a vendor database the program first says that it works offline; that box is answered too.
# Usage: run_installed.sh HOME START_SCRIPT window NAME | file PATH
# Exit 0 when it came; otherwise the windows on the screen and the program's output go to standard
# error. The X server is the tests' own (xsession.sh beside this script): it picks a free display
# itself, which matters in a chroot, whose /tmp does not show the display locks of the machine.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
home=$1
program=$2
kind=$3
target=$4
mkdir -p "$home"
bash "$here/xsession.sh" --screen 1280x900 -- bash -c '
    home=$1 program=$2 kind=$3 target=$4
    HOME=$home XDG_DATA_HOME= QT_QPA_PLATFORM=xcb "$program" >"$home/kvor.log" 2>&1 &
    pid=$!
    came() {
        if [ "$kind" = window ]; then
            [ -n "$(xdotool search --onlyvisible --name "$target" 2>/dev/null || true)" ]
        else
            [ -e "$target" ]
        fi
    }
    found=
    for _ in $(seq 300); do
        came && { found=1; break; }
        for box in $(xdotool search --onlyvisible --name "^Trivan05($| —)" 2>/dev/null); do
            xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
        done
        sleep 0.2
    done
    ended=
    if [ -n "$found" ] && [ "$kind" = file ]; then
        for _ in $(seq 50); do
            kill -0 $pid 2>/dev/null || { ended=1; break; }
            sleep 0.2
        done
        [ -n "$ended" ] || echo "package: the program did not end after it had started the installer" >&2
    fi
    if [ -z "$found" ]; then
        echo "package: the installed program did not come to \"$target\"; windows on the screen:" >&2
        for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname "$window" >&2; done
        cat "$home/kvor.log" >&2
    fi
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    [ -n "$found" ] && { [ "$kind" = window ] || [ -n "$ended" ]; }
' _ "$home" "$program" "$kind" "$target"
