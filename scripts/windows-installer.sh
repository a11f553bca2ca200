#!/usr/bin/env bash
# Makes setupkvr.exe, the Windows installer of Kvor Pro, with NSIS (makensis) from the program
# folder that scripts/windows-build.sh lays out (build-windows/dist): every file in it is installed,
# and the uninstaller removes exactly those (its list is generated here from the folder).
#
#   scripts/windows-installer.sh [OUTPUT]     default: build-windows/setupkvr.exe
#
# Environment: KVOR_WINDOWS_BUILD_DIR (default build-windows), KVOR_WINDOWS_DIST (the program
# folder, default build-windows/dist), KVOR_INSTALLER_VERSION (a.b.c.d, default the project's version).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KVOR_WINDOWS_BUILD_DIR:-$root/build-windows}
dist=${KVOR_WINDOWS_DIST:-$build/dist}
out=$(realpath -m "${1:-$build/setupkvr.exe}")
[ -f "$dist/kvor.exe" ] || { echo "windows-installer: no $dist/kvor.exe (scripts/windows-build.sh first)" >&2; exit 1; }
command -v makensis >/dev/null || { echo "windows-installer: makensis missing (package nsis)" >&2; exit 1; }
version=${KVOR_INSTALLER_VERSION:-$(sed -n 's/^project(KvorPro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The uninstaller's lines: every installed file, then its folders deepest first.
(
    cd "$dist"
    find . -type f | sed 's|^\./||' | LC_ALL=C sort | while read -r f; do
        printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
    done
    find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r | while read -r d; do
        printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
) >"$work/files.nsh"
# Profile files are Windows-1250 text with CR LF line ends.
iconv -f UTF-8 -t CP1250 packaging/windows/Trivan05.ini | sed 's/$/\r/' >"$work/Trivan05.ini"

makensis -V2 -DDIST="$dist" -DFILELIST="$work/files.nsh" -DTRIVAN="$work/Trivan05.ini" \
    -DVERSION="$version" -DOUTFILE="$out" packaging/windows/setupkvr.nsi >&2
echo "windows-installer: $out ($(du -h "$out" | cut -f1))"
