#!/usr/bin/env bash
# A throwaway vendor database on loopback for the tests and the demo.
#
#   vendor-server.sh start DIR PORT    new server in DIR, database "pelmar" with schema and seed;
#                                      it offers TLS with a certificate of DIR/tls/ca.pem
#   vendor-server.sh stop DIR          ends the server of DIR (a PORT after DIR is accepted and ignored)
#   vendor-server.sh resume DIR PORT   starts the server of DIR again on the data it has (after a stop
#                                      or a crash), without making the database anew
#   vendor-server.sh join DIR PORT     starts a server on an empty DIR that takes its data from the
#                                      cluster its extra arguments name (scripts/galera-cluster.sh)
#   vendor-server.sh sql DIR [DB]      runs SQL from standard input as root through the socket
#   vendor-server.sh workstation DIR ICO USER COMPUTER
#                                      registers a workstation in kvor_firmy (the demo needs one);
#                                      an unclaimed row of the ICO in the seed (no user, no computer)
#                                      is taken over, so that the seed's requests are its own
#   vendor-server.sh add-company DIR ICO
#                                      gives the company an account and a database firma_ICO of its
#                                      own (views of its rows, vendor-server/companies.sql) and prints
#                                      the [Server] lines of its kvor.ini once: the random password is
#                                      kept nowhere else (the server holds only its hash)
#   vendor-server.sh remove-company DIR ICO
#                                      removes the company's account and database; its rows stay
#   vendor-server.sh refresh-companies DIR [ICO...]
#                                      makes every company's views anew (or those of the ICOs given),
#                                      after a shared table gained or lost columns (a view keeps the
#                                      columns it was made with)
#
# The server listens on 127.0.0.1:PORT only, keeps its socket, data and log inside DIR and never
# touches a system service. Start waits until the server answers and fails loudly otherwise.
# KVOR_VENDOR_MAX_CONNECTIONS sets the server's connection limit (default 64); KVOR_VENDOR_SERVER_ARGS
# adds server options (words separated by blanks) after the script's own, which they override.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/fixture-lib.sh"

here=$(cd "$(dirname "$0")" && pwd)
schema=$here/../vendor-server/schema.sql
seed=$here/../vendor-server/seed.sql
companies=$here/../vendor-server/companies.sql
start_timeout=${KVOR_VENDOR_START_TIMEOUT:-60}
stop_timeout=${KVOR_VENDOR_STOP_TIMEOUT:-30}
# The load benchmark connects every simulated workstation at once.
max_connections=${KVOR_VENDOR_MAX_CONNECTIONS:-64}

die() {
    echo "vendor-server: $*" >&2
    exit 1
}

find_tool() {
    local t
    for t in "$@"; do
        if command -v "$t" >/dev/null 2>&1; then
            command -v "$t"
            return 0
        fi
        for d in /usr/sbin /usr/bin /usr/local/sbin /usr/local/bin; do
            if [ -x "$d/$t" ]; then
                echo "$d/$t"
                return 0
            fi
        done
    done
    return 1
}

socket_of() { short_socket "$1" mariadbd.sock kvor-vendor; }

server_pid() {
    local pidfile=$1/mariadbd.pid
    [ -f "$pidfile" ] || return 1
    local pid
    pid=$(cat "$pidfile" 2>/dev/null || true)
    [ -n "$pid" ] && alive "$pid" || return 1
    echo "$pid"
}

client() {
    local dir=$1
    shift
    "$MARIADB" --no-defaults --protocol=socket --socket="$(socket_of "$dir")" -uroot "$@"
}

stop_server() {
    local dir=$1 pid
    pid=$(server_pid "$dir") || {
        rm -f "$dir/mariadbd.pid" "$(socket_of "$dir")"
        return 0
    }
    terminate "$pid" "$stop_timeout" "vendor-server: server"
    alive "$pid" && die "server $pid of $dir is still running"
    rm -f "$dir/mariadbd.pid" "$(socket_of "$dir")"
}

# A company is named by its ICO, which becomes part of account and database names: digits only.
company_ico() {
    [[ "$1" =~ ^[0-9]{1,12}$ ]] || die "an ICO is 1 to 12 digits, not '$1'"
    echo "$1"
}

# 24 letters and digits from the kernel's random source (about 143 bits).
new_password() {
    local p
    p=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24) || true
    [ ${#p} -eq 24 ] || die "no random password could be made"
    echo "$p"
}

port_busy() {
    # Bash's /dev/tcp connects only when something listens on the port.
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# What a failed start left in the error log: its errors and the state transfer's own lines (which
# say why a joiner gave up, long before the log's last lines), then the last lines.
show_errors() {
    local log=$1/error.log
    [ -f "$log" ] || return 0
    grep -E '\[ERROR\]|WSREP_SST' "$log" | tail -n 20 >&2 || true
    echo "--- the last lines of $log:" >&2
    tail -n 15 "$log" >&2
}

# Starts mariadbd on the data in DIR and waits until it answers.
launch() {
    local dir=$1 port=$2 tls=$1/tls waited=0
    local user_args=()
    [ "$(id -u)" -eq 0 ] && user_args=(--user=root)
    # The server of the dev machine: loopback only, small buffers, no binary log, no name lookups.
    # The event scheduler copies changed varieties to the companies (vendor-server/companies.sql).
    # Transactions read committed rows only: under the default (repeatable read) the scripts' DELETE
    # of a request's earlier row locks the gap of index values around it, and two workstations whose
    # requests share a gap deadlock at their INSERTs (docs/scaling.md).
    # Its startup is detached from this script so that the fixture process can end. setsid waits
    # for the server where it has to fork, so that what it leaves in $! lives as long as the server.
    setsid --wait "$MARIADBD" --no-defaults --datadir="$dir/data" "${user_args[@]}" \
        --bind-address=127.0.0.1 --port="$port" --socket="$(socket_of "$dir")" \
        --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" --tmpdir="$dir/tmp" \
        --skip-name-resolve --skip-log-bin --performance-schema=OFF \
        --innodb-buffer-pool-size=64M --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=2 \
        --transaction-isolation=READ-COMMITTED \
        --character-set-server=cp1250 --collation-server=cp1250_czech_cs \
        --ssl-ca="$tls/ca.pem" --ssl-cert="$tls/server-cert.pem" --ssl-key="$tls/server-key.pem" \
        --max-connections="$max_connections" --max-allowed-packet=64M --event-scheduler=ON \
        ${KVOR_VENDOR_SERVER_ARGS:-} </dev/null >/dev/null 2>&1 &
    local server=$!

    until client "$dir" -e "select 1" >/dev/null 2>&1; do
        if ! alive "$server"; then
            show_errors "$dir"
            stop_server "$dir" || true
            die "the server in $dir ended while starting"
        fi
        if [ "$waited" -ge $((start_timeout * 10)) ]; then
            show_errors "$dir"
            stop_server "$dir" || true
            die "the server in $dir did not answer within ${start_timeout}s"
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: $0 start|stop|resume|join|sql|workstation|add-company|remove-company|refresh-companies DIR ..."
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
[ "$dir" != "/" ] || die "DIR must not be the root folder"
MARIADB=$(find_tool mariadb mysql) || die "the mariadb client is not installed (scripts/deps.sh)"

case "$cmd" in
start)
    port=${3:-}
    [[ "$port" =~ ^[0-9]+$ ]] || die "start needs a numeric PORT"
    MARIADBD=$(find_tool mariadbd mysqld) || die "mariadbd is not installed (scripts/deps.sh)"
    INSTALL_DB=$(find_tool mariadb-install-db mysql_install_db) || die "mariadb-install-db is not installed"
    stop_server "$dir"
    port_busy "$port" && die "port $port on 127.0.0.1 is already in use by another program"

    rm -rf "$dir/data" "$dir/tls"
    mkdir -p "$dir/data" "$dir/tmp" "$dir/tls"
    # A certificate authority of its own and a server certificate for 127.0.0.1 signed by it, so
    # that clients may ask for an encrypted link (tls/ca.pem verifies the server); clients that do
    # not ask keep their plain connection.
    tls=$dir/tls
    {
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
            -subj "/CN=Kvor test CA" -keyout "$tls/ca-key.pem" -out "$tls/ca.pem" &&
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
            -subj "/CN=127.0.0.1" -keyout "$tls/server-key.pem" -out "$tls/server.csr" &&
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$tls/san.ext" &&
        openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca-key.pem" -CAcreateserial \
            -days 3650 -extfile "$tls/san.ext" -out "$tls/server-cert.pem"
    } >"$tls/openssl.log" 2>&1 || { cat "$tls/openssl.log" >&2; die "making the server certificate failed"; }
    user_args=()
    [ "$(id -u)" -eq 0 ] && user_args=(--user=root)
    # Its own temporary folder, as the server's: servers made at the same moment in a shared /tmp
    # once removed each other's temporary tables.
    "$INSTALL_DB" --no-defaults --datadir="$dir/data" "${user_args[@]}" --auth-root-authentication-method=normal \
        --skip-test-db --tmpdir="$dir/tmp" >"$dir/install.log" 2>&1 || {
        cat "$dir/install.log" >&2
        die "mariadb-install-db failed"
    }

    launch "$dir" "$port"

    client "$dir" <<SQL || die "creating the database failed"
CREATE DATABASE pelmar CHARACTER SET cp1250 COLLATE cp1250_czech_cs;
CREATE USER 'pelmar'@'localhost' IDENTIFIED BY '730518kpw';
CREATE USER 'pelmar'@'127.0.0.1' IDENTIFIED BY '730518kpw';
CREATE USER 'pelmar'@'%' IDENTIFIED BY '730518kpw';
GRANT ALL PRIVILEGES ON pelmar.* TO 'pelmar'@'localhost', 'pelmar'@'127.0.0.1', 'pelmar'@'%';
FLUSH PRIVILEGES;
SQL
    client "$dir" --default-character-set=utf8mb4 pelmar <"$schema" || die "loading $schema failed"
    client "$dir" --default-character-set=utf8mb4 pelmar <"$seed" || die "loading $seed failed"
    client "$dir" --default-character-set=utf8mb4 <"$companies" || die "loading $companies failed"
    echo "vendor-server: pelmar on 127.0.0.1:$port (pid $(cat "$dir/mariadbd.pid"), data in $dir)"
    ;;
stop)
    stop_server "$dir"
    echo "vendor-server: stopped $dir"
    ;;
resume)
    port=${3:-}
    [[ "$port" =~ ^[0-9]+$ ]] || die "resume needs a numeric PORT"
    [ -d "$dir/data/pelmar" ] || die "no database in $dir to resume (start makes one)"
    if server_pid "$dir" >/dev/null; then
        echo "vendor-server: $dir is already running"
        exit 0
    fi
    MARIADBD=$(find_tool mariadbd mysqld) || die "mariadbd is not installed (scripts/deps.sh)"
    rm -f "$dir/mariadbd.pid" "$(socket_of "$dir")"
    port_busy "$port" && die "port $port on 127.0.0.1 is already in use by another program"
    launch "$dir" "$port"
    echo "vendor-server: pelmar on 127.0.0.1:$port again (pid $(cat "$dir/mariadbd.pid"), data in $dir)"
    ;;
join)
    port=${3:-}
    [[ "$port" =~ ^[0-9]+$ ]] || die "join needs a numeric PORT"
    [ -f "$dir/tls/ca.pem" ] || die "join needs the cluster's certificates in $dir/tls"
    MARIADBD=$(find_tool mariadbd mysqld) || die "mariadbd is not installed (scripts/deps.sh)"
    stop_server "$dir"
    port_busy "$port" && die "port $port on 127.0.0.1 is already in use by another program"
    rm -rf "$dir/data"
    mkdir -p "$dir/data" "$dir/tmp"
    # The state transfer's rsync daemon, started by a server running as root, writes as "nobody".
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir/data"
    launch "$dir" "$port"
    echo "vendor-server: joined on 127.0.0.1:$port (pid $(cat "$dir/mariadbd.pid"), data in $dir)"
    ;;
sql)
    server_pid "$dir" >/dev/null || die "no server runs in $dir"
    client "$dir" --default-character-set=utf8mb4 "${3:-pelmar}"
    ;;
workstation)
    [ $# -eq 5 ] || die "usage: $0 workstation DIR ICO USER COMPUTER"
    server_pid "$dir" >/dev/null || die "no server runs in $dir"
    esc() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e "s/'/''/g"; }
    client "$dir" --default-character-set=utf8mb4 pelmar <<SQL
UPDATE kvor_firmy SET computeruser = '$(esc "$4")', computername = '$(esc "$5")'
WHERE ICO = '$(esc "$3")' AND computeruser = '' AND computername = ''
  AND NOT EXISTS (SELECT 1 FROM (SELECT id FROM kvor_firmy WHERE ICO = '$(esc "$3")'
    AND computeruser = '$(esc "$4")' AND computername = '$(esc "$5")') AS registered)
ORDER BY id LIMIT 1;
INSERT INTO kvor_firmy (ICO, computeruser, computername, nazev)
SELECT '$(esc "$3")', '$(esc "$4")', '$(esc "$5")', COALESCE((SELECT nazev FROM firmy WHERE ICO = '$(esc "$3")'), '')
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM kvor_firmy WHERE ICO = '$(esc "$3")'
  AND computeruser = '$(esc "$4")' AND computername = '$(esc "$5")');
SQL
    ;;
add-company)
    [ $# -eq 3 ] || die "usage: $0 add-company DIR ICO"
    server_pid "$dir" >/dev/null || die "no server runs in $dir"
    ico=$(company_ico "$3")
    account=firma_$ico
    [ -z "$(client "$dir" -N -e "SELECT 1 FROM mysql.user WHERE User = '$account'")" ] ||
        die "company $ico has an account already (remove-company first for a new password)"
    password=$(new_password)
    # The password goes to the server on standard input, never on a command line.
    client "$dir" vendor_admin <<SQL || die "making the account of company $ico failed"
CREATE USER '$account'@'%' IDENTIFIED BY '$password';
CALL build_company('$ico');
SQL
    printf '[Server]\nUser=%s\nPassword=%s\nDatabase=%s\n' "$account" "$password" "$account"
    ;;
remove-company)
    [ $# -eq 3 ] || die "usage: $0 remove-company DIR ICO"
    server_pid "$dir" >/dev/null || die "no server runs in $dir"
    ico=$(company_ico "$3")
    client "$dir" vendor_admin <<SQL || die "removing company $ico failed"
DROP USER IF EXISTS 'firma_$ico'@'%';
CALL drop_company('$ico');
SQL
    ;;
refresh-companies)
    server_pid "$dir" >/dev/null || die "no server runs in $dir"
    if [ $# -gt 2 ]; then
        for ico in "${@:3}"; do
            echo "CALL build_company('$(company_ico "$ico")');"
        done
    else
        # The ICOs in the table were checked when their companies were added.
        client "$dir" -N vendor_admin -e "SELECT CONCAT('CALL build_company(''', ico, ''');') FROM company ORDER BY ico"
    fi | client "$dir" vendor_admin || die "refreshing the companies failed"
    ;;
*)
    die "unknown command $cmd (start, stop, resume, join, sql, workstation, add-company, remove-company, refresh-companies)"
    ;;
esac
