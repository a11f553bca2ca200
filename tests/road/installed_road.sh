#!/usr/bin/env bash
# The whole road once more, from the program folder that setupkvr.exe lays out: the installer is
# run silently into a Wine prefix of its own, the road's test program is put beside kvor.exe, and
# it runs with nothing on Wine's search path, so that every DLL and plugin it loads (Qt's, the
# platform and TLS plugins, Connector/C and its authentication plugins, libcurl) is the installed
# one. A DLL the installer forgets fails this test, not a clerk's first start.
# Usage: installed_road.sh BUILD_DIR ROAD_EXE QT_TEST_DLL [test arguments]
#   QT_TEST_DLL  QTest's library, the one DLL the test program needs beyond the program's own
set -euo pipefail
build=$1
road=$2
qtest=$3
shift 3
installer=$build/setupkvr.exe
[ -f "$installer" ] || { echo "installed road: no $installer (scripts/windows-installer.sh makes it)" >&2; exit 1; }
[ "$installer" -nt "$build/dist/kvor.exe" ] ||
    { echo "installed road: $installer is older than the program it should install" >&2; exit 1; }

export KVOR_WINEPREFIX=$build/wine-installed
folder=$KVOR_WINEPREFIX/drive_c/kvor-road
rm -rf "$folder"
"$build/wine-run.sh" "$installer" /S '/DIR=C:\kvor-road'
WINEPREFIX=$KVOR_WINEPREFIX wineserver -w
[ -f "$folder/kvor.exe" ] || { echo "installed road: the installer put no kvor.exe into C:\\kvor-road" >&2; exit 1; }
cp "$road" "$qtest" "$folder/"
KVOR_WINEPATH= exec "$build/wine-run.sh" "C:\\kvor-road\\$(basename "$road")" "$@"
