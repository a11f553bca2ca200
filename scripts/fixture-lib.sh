# Shell helpers shared by the scripts that start a throwaway server for the tests and the demo
# (vendor-server.sh, print-queue.sh). Sourced, never run.

# short_socket DIR NAME PREFIX: DIR/NAME unless that path is too long for a Unix socket; then a
# name in /tmp derived from DIR, so that every command of a script agrees on it.
short_socket() {
    local sock=$1/$2
    if [ ${#sock} -gt 100 ]; then
        sock=/tmp/$3-$(printf '%s' "$1" | md5sum | cut -c1-16).sock
    fi
    echo "$sock"
}

# Whether the process runs; a killed server whose parent has not collected it yet (a zombie) does not.
alive() {
    local stat state
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { kill -0 "$1" 2>/dev/null; return; }
    state=${stat##*) }
    [ "${state%% *}" != Z ]
}

# terminate PID SECONDS NAME: asks the process to end, waits up to SECONDS, then kills it.
terminate() {
    local pid=$1 seconds=$2 name=$3 waited=0
    kill -TERM "$pid" 2>/dev/null || true
    while alive "$pid"; do
        if [ "$waited" -ge $((seconds * 10)) ]; then
            echo "$name $pid did not stop in ${seconds}s, killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
            sleep 0.5
            return
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}
