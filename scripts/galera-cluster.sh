#!/usr/bin/env bash
# A throwaway three-node Galera cluster of the vendor database on loopback, for the road test that
# runs against a cluster.
#
#   galera-cluster.sh start DIR PORT GPORT   three nodes in DIR/node1..3, listening on PORT, PORT+1 and
#                                            PORT+2; Galera's own ports are GPORT..GPORT+8 (group
#                                            communication, incremental and full state transfer)
#   galera-cluster.sh stop DIR               stops every node
#   galera-cluster.sh stop-node DIR N        stops node N; the others go on as the cluster
#   galera-cluster.sh resume-node DIR N      starts node N again; it catches up from the others
#   galera-cluster.sh size DIR N             the cluster size that node N sees
#
# Node 1 is made by vendor-server.sh (schema, seed, company procedures) and started as a new
# cluster; nodes 2 and 3 join together and take its data by a full state transfer (rsync). Each
# node is a vendor-server.sh folder, so that its sql, add-company and the other commands work on
# DIR/nodeN. Only node 1 runs the event scheduler: the copies of the variety list are MyISAM
# tables, which Galera does not replicate, so that a copy made on every node would race.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/fixture-lib.sh"

here=$(cd "$(dirname "$0")" && pwd)
vendor=$here/vendor-server.sh
provider=${KVOR_GALERA_PROVIDER:-/usr/lib/galera/libgalera_smm.so}

die() {
    echo "galera-cluster: $*" >&2
    exit 1
}

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: $0 start|stop|stop-node|resume-node|size DIR ..."
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# The ports of a cluster are kept beside it, so that the commands after start know them.
ports_file=$dir/ports
load_ports() {
    [ -f "$ports_file" ] || die "no cluster in $dir"
    read -r port gport <"$ports_file"
}

# The server options of node N (1..3); "bootstrap" starts a new cluster.
node_args() {
    local n=$1 mode=${2:-} peers=""
    local i
    for i in 0 1 2; do
        peers+="${peers:+,}127.0.0.1:$((gport + i))"
    done
    local args="--wsrep-on=ON --wsrep-provider=$provider --wsrep-cluster-name=kvor"
    args+=" --wsrep-cluster-address=gcomm://$peers --wsrep-node-address=127.0.0.1 --wsrep-node-name=node$n"
    args+=" --wsrep-provider-options=gmcast.listen_addr=tcp://127.0.0.1:$((gport + n - 1));ist.recv_addr=127.0.0.1:$((gport + n + 2));gcache.size=32M;evs.suspect_timeout=PT3S;evs.inactive_timeout=PT6S"
    args+=" --wsrep-sst-method=rsync --wsrep-sst-receive-address=127.0.0.1:$((gport + n + 5))"
    args+=" --binlog-format=ROW --innodb-autoinc-lock-mode=2 --wsrep-slave-threads=2"
    [ "$n" -eq 1 ] || args+=" --event-scheduler=OFF"
    [ "$mode" = bootstrap ] && args+=" --wsrep-new-cluster"
    echo "$args"
}

node_sql() {
    bash "$vendor" sql "$dir/node$1" "${2:-pelmar}"
}

cluster_size() {
    echo "SHOW STATUS LIKE 'wsrep_cluster_size'" | node_sql "$1" 2>/dev/null | awk 'NR == 2 { print $2 }'
}

# Waits until node N sees a cluster of SIZE nodes, all synced.
wait_for_size() {
    local n=$1 size=$2 waited=0
    until [ "$(cluster_size "$n")" = "$size" ] &&
        [ "$(echo "SHOW STATUS LIKE 'wsrep_local_state_comment'" | node_sql "$n" 2>/dev/null |
            awk 'NR == 2 { print $2 }')" = Synced ]; do
        [ "$waited" -lt 600 ] || die "node $n did not see a cluster of $size within 60 s"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Node N (2 or 3) joins the running cluster from an empty folder.
join_node() {
    local n=$1
    rm -rf "$dir/node$n"
    mkdir -p "$dir/node$n"
    cp -r "$dir/node1/tls" "$dir/node$n/"
    KVOR_VENDOR_SERVER_ARGS=$(node_args "$n") bash "$vendor" join "$dir/node$n" $((port + n - 1))
}

case "$cmd" in
start)
    port=${3:-}
    gport=${4:-}
    [[ "$port" =~ ^[0-9]+$ && "$gport" =~ ^[0-9]+$ ]] || die "start needs numeric PORT and GPORT"
    [ -x "$provider" ] || [ -f "$provider" ] || die "the Galera library $provider is missing (scripts/deps.sh)"
    for n in 1 2 3; do
        bash "$vendor" stop "$dir/node$n" >/dev/null
    done
    echo "$port $gport" >"$ports_file"
    KVOR_VENDOR_SERVER_ARGS=$(node_args 1 bootstrap) bash "$vendor" start "$dir/node1" "$port"
    # The joiners take everything from node 1 (a full state transfer copies its whole data folder),
    # one after the other, so that node 1 donates to one at a time. A joiner whose transfer fails
    # aborts ("SST request callback failed", as when another program holds its transfer port for a
    # moment): it is tried once more a little later from an empty folder, and the first failure's
    # log lines stay in the output.
    for n in 2 3; do
        join_node "$n" || { sleep 3 && join_node "$n"; } || die "node $n did not join"
    done
    wait_for_size 1 3
    echo "galera-cluster: three nodes on 127.0.0.1:$port-$((port + 2))"
    ;;
stop)
    # The last node to stop is the one that could start the cluster anew.
    for n in 3 2 1; do
        bash "$vendor" stop "$dir/node$n" >/dev/null
    done
    echo "galera-cluster: stopped $dir"
    ;;
stop-node)
    n=${3:-}
    [[ "$n" =~ ^[123]$ ]] || die "stop-node needs a node number 1 to 3"
    bash "$vendor" stop "$dir/node$n"
    ;;
resume-node)
    load_ports
    n=${3:-}
    [[ "$n" =~ ^[123]$ ]] || die "resume-node needs a node number 1 to 3"
    KVOR_VENDOR_SERVER_ARGS=$(node_args "$n") bash "$vendor" resume "$dir/node$n" $((port + n - 1))
    wait_for_size "$n" 3
    ;;
size)
    n=${3:-1}
    cluster_size "$n"
    ;;
*)
    die "unknown command $cmd (start, stop, stop-node, resume-node, size)"
    ;;
esac
