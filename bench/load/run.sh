#!/usr/bin/env bash
# Runs the load benchmark at 50, 200 and 1,000 workstations (or the counts given), each against a
# vendor database made anew on loopback, and prints each run's report.
# Usage: bench/load/run.sh [N...]     (KVOR_BUILD_DIR: the build folder, default build/;
#                                      KVOR_LOAD_DB_PORT: the database's port, default 33079)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KVOR_BUILD_DIR:-$root/build}
port=${KVOR_LOAD_DB_PORT:-33079}
dir=$(mktemp -d /tmp/kvor-load-db.XXXXXX)
trap 'bash "$root/scripts/vendor-server.sh" stop "$dir" >/dev/null; rm -rf "$dir"' EXIT

cmake --build "$build" --target kvor-bench-load >/dev/null
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(50 200 1000)
for n in "${counts[@]}"; do
    KVOR_VENDOR_MAX_CONNECTIONS=$((n + 20)) bash "$root/scripts/vendor-server.sh" start "$dir" "$port" >/dev/null
    "$build/bench/load/kvor-bench-load" --workstations "$n" --port "$port" --dir "$dir" || echo "(invariants broken: status $?)"
    bash "$root/scripts/vendor-server.sh" stop "$dir" >/dev/null
done
