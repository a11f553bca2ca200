#!/usr/bin/env bash
# The package's life on a clean Debian 12 system, in a chroot: installed with `apt-get install
# ./kvor-pro_….deb` as an administrator would, pointed at the vendor through /etc/kvor-pro/server.ini,
# started as an ordinary user until the settings window shows, updated from a signed build on an
# FTP server of this run, then removed and purged, after which nothing of it may be left but the
# user's own folder. Needs root and, on the first run, the Debian mirror.
#
# The clean system (mmdebstrap, variant minbase, with its package lists) is made once and kept as
# a tar file in $KVOR_CHROOT_CACHE (default ~/.cache/kvor-chroot)/KEY/, KEY hashing everything it
# is made from; the packages apt downloads are kept in KEY/archives/ beside it, so that a warm run
# downloads nothing. Lists that have gone stale (the mirror no longer has a package they name) are
# renewed once.
# Usage: chroot_install.sh DEB FTP_PORT DB_PORT SIGNING_KEY
#   FTP_PORT, DB_PORT  free loopback ports: this run's FTP server and a stand-in for the vendor
#                      database (it only notes that the program knocked)
#   SIGNING_KEY        the private key whose public half the program trusts
# KVOR_CHROOT_KEEP=1 keeps the system of the run (on disk, unmounted) for a look after a failure.
set -euo pipefail
deb=$(realpath "$1")
ftp_port=$2
db_port=$3
signing_key=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
scripts=$(realpath "$here/../../scripts")
fail() { echo "chroot: $*" >&2; exit 1; }
phase() { echo "chroot: ${SECONDS}s: $*"; }
[ "$(id -u)" -eq 0 ] || fail "needs root"

suite=bookworm
sources=("deb http://deb.debian.org/debian $suite main"
         "deb http://deb.debian.org/debian $suite-updates main"
         "deb http://deb.debian.org/debian-security $suite-security main")
key=$({ echo "minbase 1"; printf '%s\n' "${sources[@]}"; } | sha256sum | cut -c1-16)
cache=${KVOR_CHROOT_CACHE:-$HOME/.cache/kvor-chroot}/$key
mkdir -p "$cache/archives/partial"

work=$(mktemp -d)
root=$work/root
mounted=()
servers=()
cleanup() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    bash "$scripts/vendor-ftp.sh" stop "$work/ftp" >/dev/null 2>&1 || true
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    # The cache is mounted inside: nothing is removed while anything is still mounted there.
    if findmnt -rn -o TARGET | grep -q "^$root"; then
        echo "chroot: $root is still mounted; left in place" >&2
    elif [ -n "${KVOR_CHROOT_KEEP:-}" ]; then
        echo "chroot: kept in $work" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

# The clean system, made once (two runs at a time wait for each other).
(
    flock 9
    [ -f "$cache/base.tar" ] && exit 0
    command -v mmdebstrap >/dev/null || { echo "chroot: mmdebstrap is missing (scripts/deps.sh installs it)" >&2; exit 1; }
    mmdebstrap --variant=minbase --mode=root --format=tar --skip=cleanup/apt/lists "$suite" "$cache/base.tar.new" \
        "${sources[@]}" >"$cache/mmdebstrap.log" 2>&1 ||
        { tail -30 "$cache/mmdebstrap.log" >&2; exit 1; }
    mv "$cache/base.tar.new" "$cache/base.tar"
) 9>"$cache/lock" || fail "mmdebstrap could not make the clean system"

phase "clean system ready"
mkdir "$root"
# Where memory allows, the system lives in memory: dpkg's many small writes and syncs for some 140
# packages cost most of a run on a busy disk.
available_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
if [ -z "${KVOR_CHROOT_KEEP:-}" ] && [ "${available_kb:-0}" -gt $((3 * 1024 * 1024)) ]; then
    mount -t tmpfs -o size=2g,mode=0755 kvor-chroot "$root"
    mounted+=("$root")
fi
tar -C "$root" -xf "$cache/base.tar"
for fs in proc sys dev dev/pts dev/shm; do
    mount --bind "/$fs" "$root/$fs"
    mounted+=("$root/$fs")
done
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
mounted+=("$root/var/cache/apt/archives")
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$here/run_installed.sh" "$here/../support/xsession.sh" "$root/tmp/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
apt_install() {
    local options=(-y -q --no-install-recommends -o Dpkg::Options::=--force-unsafe-io)
    in_root apt-get install "${options[@]}" "$@" >>"$work/apt.log" 2>&1 && return 0
    # The lists had gone stale: renewed, and what they no longer name leaves the cache.
    in_root apt-get update -q >>"$work/apt.log" 2>&1 && in_root apt-get autoclean -q >>"$work/apt.log" 2>&1 &&
        in_root apt-get install "${options[@]}" "$@" >>"$work/apt.log" 2>&1 ||
        { tail -40 "$work/apt.log" >&2; return 1; }
}

# The package first, so that nothing the test brings along stands in for a missing dependency.
apt_install "/tmp/$(basename "$deb")" || fail "apt could not install the package"
package_files=$(in_root dpkg -L kvor-pro)
phase "package installed"
apt_install xvfb xdotool || fail "apt could not install the virtual X server"

# The vendor: an FTP server with an older build than the installed one, and a listener that notes
# every connection where the database should be.
bash "$scripts/vendor-ftp.sh" start "$work/ftp" "$ftp_port" >/dev/null
export KVOR_UPDATE_KEY=$signing_key
bash "$scripts/vendor-ftp.sh" publish "$work/ftp" "2000-01-01 00:00:00" >/dev/null
python3 -c '
import socket, sys
server = socket.create_server(("127.0.0.1", int(sys.argv[1])))
open(sys.argv[2], "w").close()
while True:
    connection, _ = server.accept()
    with open(sys.argv[2], "a") as log:
        log.write("connected\n")
    connection.close()
' "$db_port" "$work/db.log" &
servers+=($!)
for _ in $(seq 100); do [ -e "$work/db.log" ] && break; sleep 0.1; done
[ -e "$work/db.log" ] || fail "the stand-in database could not listen on port $db_port"
cat >"$root/etc/kvor-pro/server.ini" <<INI
[Server]
Host=127.0.0.1
Port=$db_port
[LogON]
_FTP=127.0.0.1
_FTPport=$ftp_port
INI

in_root useradd --create-home pestitel
user_home=$root/home/pestitel
folder=$user_home/.local/share/kvor-pro/kvor
as_user() {
    in_root su pestitel -c "bash /tmp/run_installed.sh /home/pestitel /usr/bin/kvor-pro $*"
}
phase "X server and vendor ready"

as_user window servis || fail "the program installed by apt showed no settings window"
[ -d "$folder/data" ] || fail "the installed program made no program folder for its user"
[ -s "$work/db.log" ] || fail "the program did not reach the database named in /etc/kvor-pro/server.ini"
grep -q "RETR setupkvr.ver" "$work/ftp/ftpd.log" ||
    fail "the program did not reach the FTP server named in /etc/kvor-pro/server.ini"
[ ! -e "$folder/setupkvr.exe" ] || fail "an older build was downloaded"

phase "settings window shown"
# A newer signed build: the check at start-up fetches and verifies it, "Instalovat" starts it in
# the user's program folder and the program ends.
bash "$scripts/vendor-ftp.sh" publish "$work/ftp" "2099-01-01 00:00:00" >/dev/null
as_user file /home/pestitel/.local/share/kvor-pro/kvor/installer.log ||
    fail "the installed program did not hand over to the new build's installer"
cmp -s "$folder/setupkvr.exe" "$work/ftp/home/pelmar/trivan05/setupkvr.exe" ||
    fail "the installer in the program folder is not the published one"
grep -q "started in /home/pestitel/.local/share/kvor-pro/kvor" "$folder/installer.log" ||
    fail "the installer was started elsewhere: $(cat "$folder/installer.log")"

phase "update handed over"
# Removed, the administrator's file stays (a conffile); purged, nothing is left but the user's own.
in_root apt-get remove -y -q kvor-pro >>"$work/apt.log" 2>&1 || fail "apt could not remove the package"
[ -f "$root/etc/kvor-pro/server.ini" ] || fail "removing the package took the administrator's server.ini"
in_root apt-get purge -y -q kvor-pro >>"$work/apt.log" 2>&1 || fail "apt could not purge the package"
in_root dpkg-query -W kvor-pro >/dev/null 2>&1 && fail "dpkg still knows the package after purge"
left=$(cd "$root" && find . -xdev -iname '*kvor*' -not -path './home/pestitel/*' -not -path './tmp/*' \
    -not -path './var/cache/apt/archives/*')
while read -r file; do
    [ -d "$root$file" ] || [ ! -e "$root$file" ] || left+=$'\n'.$file
done <<<"$package_files"
[ -z "$left" ] || fail "left behind after purge:$(printf '\n  %s' $left)"
[ -d "$folder/data" ] || fail "purging the package took the user's own folder"
phase "removed and purged"
echo "chroot: $(basename "$deb") installs with apt into a clean Debian system, reaches its vendor, updates and leaves no trace"
