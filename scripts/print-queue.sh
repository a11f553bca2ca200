#!/usr/bin/env bash
# A throwaway print server for the tests: a CUPS scheduler of its own with one PDF printer.
#
#   print-queue.sh start DIR PORT   new scheduler in DIR on DIR/cups.sock and 127.0.0.1:PORT, with
#                                   the printer "kvor-pdf" (cups-pdf, A4, two-sided) as its default
#   print-queue.sh stop DIR         ends the scheduler of DIR
#
# Clients reach it with CUPS_SERVER=DIR/cups.sock (the socket is in /tmp when that path is too long
# for a Unix socket: `print-queue.sh socket DIR` names it). Configuration, logs and the PDF files
# the printer writes (DIR/out) stay inside DIR, the waiting jobs in a folder of /tmp named after DIR
# (the filters run as the user lp and must reach them); the system's scheduler, its port 631 and
# /etc/cups are never touched. cups-pdf writes only when the scheduler runs as the super-user, so
# start needs root.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/fixture-lib.sh"

start_timeout=${KVOR_CUPS_START_TIMEOUT:-30}
stop_timeout=${KVOR_CUPS_STOP_TIMEOUT:-30}
printer=kvor-pdf

die() {
    echo "print-queue: $*" >&2
    exit 1
}

socket_of() { short_socket "$1" cups.sock kvor-cups; }
spool_of() { echo "/tmp/kvor-cups-spool-$(printf '%s' "$1" | md5sum | cut -c1-16)"; }

stop_server() {
    local dir=$1 pid
    pid=$(cat "$dir/cupsd.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && alive "$pid"; then
        terminate "$pid" "$stop_timeout" "print-queue: scheduler"
    fi
    rm -f "$dir/cupsd.pid" "$(socket_of "$dir")"
    rm -rf "$(spool_of "$dir")"
}

port_busy() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: $0 start|stop|socket DIR [PORT]"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
[ "$dir" != "/" ] || die "DIR must not be the root folder"

case "$cmd" in
start)
    port=${3:-}
    [[ "$port" =~ ^[0-9]+$ ]] || die "start needs a numeric PORT"
    [ "$(id -u)" -eq 0 ] || die "the PDF printer (cups-pdf) writes only under a scheduler run by root"
    for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf; do
        [ -x "$tool" ] || die "$tool is missing (cups, printer-driver-cups-pdf: scripts/deps.sh)"
    done
    ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    [ -f "$ppd" ] || die "$ppd is missing (printer-driver-cups-pdf)"
    stop_server "$dir"
    port_busy "$port" && die "port $port on 127.0.0.1 is already in use by another program"

    # The jobs wait where the filters, which run as the user lp, can reach them whatever the
    # permissions of the folders above DIR (a clone in a private temporary folder): in /tmp.
    spool=$(spool_of "$dir")
    rm -rf "$dir/etc" "$dir/spool" "$spool" "$dir/cache" "$dir/run" "$dir/log"
    mkdir -p "$dir/etc/ppd" "$dir/cache" "$dir/run" "$dir/log"
    mkdir -m 755 "$spool" && mkdir "$spool/tmp"
    sock=$(socket_of "$dir")

    cat >"$dir/etc/cupsd.conf" <<CONF
LogLevel debug
MaxLogSize 0
Listen $sock
Listen 127.0.0.1:$port
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles No
ErrorPolicy stop-printer
PageLogFormat %p %j copies=%{copies} media=%{media} sides=%{sides}
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $spool
TempDir $spool/tmp
CacheDir $dir/cache
StateDir $dir/run
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/etc/printcap
FileDevice No
CONF

    setsid /usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"

    waited=0
    until lpstat -h "$sock" -r 2>/dev/null | grep -q "is running"; do
        if [ "$waited" -ge $((start_timeout * 10)) ] || ! alive "$(cat "$dir/cupsd.pid")"; then
            tail -n 30 "$dir/log/error_log" "$dir/log/cupsd.out" >&2 2>/dev/null || true
            stop_server "$dir"
            die "the scheduler in $dir did not answer within ${start_timeout}s"
        fi
        sleep 0.1
        waited=$((waited + 1))
    done

    # The PDF printer's description with the two-sided printing of an office printer, so that
    # the print engine keeps a job's two-sided setting instead of dropping it for a one-sided device.
    {
        cat "$ppd"
        cat <<'PPD'
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 10 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
PPD
    } >"$dir/kvor-pdf.ppd"
    lpadmin -h "$sock" -p "$printer" -E -v cups-pdf:/ -P "$dir/kvor-pdf.ppd" -D "Kvor PDF" 2>"$dir/log/lpadmin.out" ||
        die "adding the printer $printer failed"
    lpadmin -h "$sock" -d "$printer" || die "making $printer the default failed"
    echo "print-queue: $printer on $sock and 127.0.0.1:$port (pid $(cat "$dir/cupsd.pid"), files in $dir)"
    ;;
stop)
    stop_server "$dir"
    echo "print-queue: stopped $dir"
    ;;
socket)
    socket_of "$dir"
    ;;
*)
    die "unknown command $cmd"
    ;;
esac
