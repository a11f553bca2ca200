#!/usr/bin/env bash
# Checks the installed program: the program folder of `cmake --install` (which must not reach
# outside its prefix), the .deb of CPack (its files, dependencies and conffile), and then the
# package's whole life in a clean Debian system (chroot_install.sh). Without root that last part
# is replaced by the packed program started from the unpacked package, and the test is reported
# as skipped.
# Usage: package_check.sh BUILD_DIR FTP_PORT DB_PORT SIGNING_KEY
set -euo pipefail
build=$1
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

installed=$(cmake --install "$build" --prefix "$work/install")
for file in bin/kvor-pro lib/kvor-pro/kvor lib/kvor-pro/tools/kvor-dbf lib/kvor-pro/tools/kvor-barcode \
            lib/kvor-pro/Trivan05.ini.example lib/kvor-pro/qtbase_cs.qm share/applications/kvor-pro.desktop \
            share/icons/hicolor/scalable/apps/kvor-pro.svg; do
    [ -e "$work/install/$file" ] || fail "the installed program folder has no $file"
done
outside=$(grep -E '^-- (Installing|Up-to-date): ' <<<"$installed" | grep -v " $work/install/" || true)
[ -z "$outside" ] || fail "cmake --install --prefix wrote outside its prefix: $outside"

cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null
deb=$(ls "$work"/deb/kvor-pro_*.deb) || fail "CPack made no .deb"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libmariadb3 qt6-qpa-plugins fonts-liberation; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q "pdf-viewer" <<<"$recommends" || fail "the package recommends no PDF viewer: $recommends"

if [ "$(id -u)" -eq 0 ]; then
    bash "$here/chroot_install.sh" "$deb" "$2" "$3" "$4"
    exit
fi
# Unpacked as dpkg would place it, started as a user with an empty home.
dpkg-deb -x "$deb" "$work/root"
cp "$here/../support/xsession.sh" "$here/run_installed.sh" "$work/"
bash "$work/run_installed.sh" "$work/home" "$work/root/usr/bin/kvor-pro" window servis
[ -f "$work/home/.local/share/kvor-pro/Trivan05.ini" ] || fail "the start-up script did not lay out Trivan05.ini"
echo "package: not root, so only unpacked: the install with apt into a clean Debian system is skipped"
exit 77
