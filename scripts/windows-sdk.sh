#!/usr/bin/env bash
# Builds the Windows SDK that Kvor Pro links against: Qt (qtbase), MariaDB Connector/C and libcurl
# (both with TLS through Schannel) and OpenSSL's libcrypto (the update signature check), all
# cross-compiled with mingw-w64 from Debian's source packages, with the patches kept in
# packaging/windows/patches/<source package>/.
#
# The SDK lands in a cache folder named by a key of everything that shapes it (this script, the
# toolchain file, the patches, the source versions and the installed compiler, binutils, host Qt tools
# and CMake); when that folder is complete the script does nothing. The prefix is never moved after
# installing: Qt's qt.toolchain.cmake records it.
#
#   scripts/windows-sdk.sh               build unless cached, then print the prefix
#   scripts/windows-sdk.sh --print-prefix  only print where the SDK for this key lives
#
# Environment: KVOR_WINDOWS_CACHE (cache root, default ~/.cache/kvor-windows),
# KVOR_WINDOWS_JOBS (parallel jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache=${KVOR_WINDOWS_CACHE:-$HOME/.cache/kvor-windows}
jobs=${KVOR_WINDOWS_JOBS:-2}
patches=$root/packaging/windows/patches
toolchain=$root/cmake/mingw-w64.cmake
triplet=x86_64-w64-mingw32

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 fonts-wine nsis dpkg-dev xz-utils perl cmake ninja-build pkg-config qt6-base-dev-tools
  qt6-base-dev
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

install_packages() {
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "windows-sdk: installing ${missing[*]}" >&2
        $SUDO apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# Source packages need deb-src entries for the suites the machine installs from.
ensure_deb_src() {
    if grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return
    fi
    local src=/etc/apt/sources.list.d/kvor-deb-src.sources
    echo "windows-sdk: adding source entries in $src" >&2
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        grep -q '^Types:.*deb' "$f" || continue
        case $f in "$src") continue ;; esac
        # Every stanza of the Debian entries again, as deb-src.
        sed -n -e 's/^Types:.*/Types: deb-src/' -e '/^#/d' -e p "$f"
        echo
    done | $SUDO tee "$src" >/dev/null
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list | $SUDO tee -a "$src" >/dev/null
    fi
    $SUDO apt-get update -qq
}

source_version() {
    apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n1
}

installed_version() { dpkg-query -W -f='${Version}' "$1"; }

cache_key() {
    {
        sha256sum "$root/scripts/windows-sdk.sh" "$toolchain" | cut -d' ' -f1
        if [ -d "$patches" ]; then
            (cd "$patches" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
        fi
        local p
        for p in qt6-base curl mariadb openssl; do echo "src $p $(source_version "$p")"; done
        for p in g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-common qt6-base-dev-tools cmake; do
            echo "bin $p $(installed_version "$p")"
        done
    } | sha256sum | cut -c1-16
}

# Fetches a source package into $work/<package>/ and applies our patches to the unpacked tree.
# only= limits unpacking to one folder of the upstream tarball (Connector/C inside the server).
fetch_source() {
    local pkg=$1 only=${2:-}
    local dir=$work/$pkg
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get source --download-only "$pkg=$(source_version "$pkg")" >/dev/null 2>&1)
    local orig
    orig=$(ls "$dir"/*.orig.tar.* | head -n1)
    mkdir -p "$dir/tree"
    if [ -n "$only" ]; then
        tar -xf "$orig" -C "$dir/tree" --strip-components=1 --wildcards "*/$only/*"
    else
        tar -xf "$orig" -C "$dir/tree" --strip-components=1
    fi
    local p
    if [ -d "$patches/$pkg" ]; then
        for p in $(cd "$patches/$pkg" && ls *.patch 2>/dev/null | LC_ALL=C sort); do
            echo "windows-sdk: patch $pkg/$p" >&2
            patch -d "$dir/tree" -p1 --forward --quiet <"$patches/$pkg/$p"
        done
    fi
}

cross_cmake() {
    KVOR_WINDOWS_SDK=$prefix cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKVOR_WINDOWS_SDK="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

build_connector() {
    fetch_source mariadb libmariadb
    cross_cmake -S "$work/mariadb/tree/libmariadb" -B "$work/mariadb/build" \
        -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF \
        -DCLIENT_PLUGIN_DIALOG=STATIC -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=STATIC >/dev/null
    cmake --build "$work/mariadb/build" -j "$jobs" >/dev/null
    cmake --install "$work/mariadb/build" >/dev/null
    # Connector/C writes no pkg-config file on Windows; the project finds it through one.
    local version
    version=$(sed -n 's/.*MARIADB_PACKAGE_VERSION "\(.*\)".*/\1/p' "$prefix/include/mariadb/mariadb_version.h" | head -n1)
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/libmariadb.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include/mariadb
libdir=\${prefix}/lib/mariadb

Name: libmariadb
Description: MariaDB Connector/C (Schannel)
Version: ${version:-3}
Cflags: -I\${includedir}
Libs: -L\${libdir} -llibmariadb
PC
}

build_curl() {
    fetch_source curl
    cross_cmake -S "$work/curl/tree" -B "$work/curl/build" \
        -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
        -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
        -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_DISABLE_LDAP=ON \
        -DUSE_NGHTTP2=OFF -DENABLE_MANUAL=OFF >/dev/null
    cmake --build "$work/curl/build" -j "$jobs" >/dev/null
    cmake --install "$work/curl/build" >/dev/null
}

# Only libcrypto, linked statically into the program (no DLL to ship).
build_openssl() {
    fetch_source openssl
    (
        cd "$work/openssl/tree"
        ./Configure mingw64 --cross-compile-prefix=$triplet- --prefix="$prefix" --libdir=lib \
            no-shared no-module no-engine no-tests no-legacy >/dev/null
        make -j "$jobs" build_libs >/dev/null
        make install_dev >/dev/null
    )
}

build_qt() {
    fetch_source qt6-base
    cross_cmake -S "$work/qt6-base/tree" -B "$work/qt6-base/build" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF \
        -DFEATURE_network=ON -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
        -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_system_textmarkdownreader=OFF >"$work/qt-configure.log"
    cmake --build "$work/qt6-base/build" -j "$jobs" >"$work/qt-build.log"
    cmake --install "$work/qt6-base/build" >/dev/null
}

main() {
    local print_only=0
    [ "${1:-}" = --print-prefix ] && print_only=1
    if [ $print_only = 0 ]; then
        install_packages
        ensure_deb_src
    fi
    key=$(cache_key)
    prefix=$cache/sdk-$key
    if [ $print_only = 1 ] || [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        return
    fi
    echo "windows-sdk: building $prefix" >&2
    work=$cache/work-$key
    mkdir -p "$work" "$prefix"
    local t0=$SECONDS part
    # A part that finished stays when a later one fails: the next run goes on from there.
    for part in connector curl openssl qt; do
        [ -f "$prefix/.done-$part" ] && continue
        local t=$SECONDS
        echo "windows-sdk: $part" >&2
        "build_$part"
        echo "$((SECONDS - t)) s" >"$prefix/.done-$part"
        echo "windows-sdk: $part took $((SECONDS - t)) s" >&2
    done
    # The import libraries' DLLs are shipped stripped; symbols stay with the build folder only.
    find "$prefix" -name '*.dll' -exec $triplet-strip --strip-unneeded {} +
    rm -rf "$work"
    echo "built $(date -u +%FT%TZ) in $((SECONDS - t0)) s" >"$prefix/.complete"
    echo "windows-sdk: done in $((SECONDS - t0)) s, $(du -sh "$prefix" | cut -f1)" >&2
    echo "$prefix"
}

main "$@"
