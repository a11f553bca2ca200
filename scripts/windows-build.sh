#!/usr/bin/env bash
# Builds Kvor Pro for Windows: kvor.exe, the tools and the tests, cross-compiled with mingw-w64
# against the SDK of scripts/windows-sdk.sh (built first when the cache lacks it), into
# build-windows/. Then lays out build-windows/dist/: the program and the tools with every DLL and Qt
# plugin they load, so that nothing is taken from the build machine when they run. The tests run
# from their build folders with the same DLLs found through WINEPATH (see cmake/Kvor.cmake).
#
#   scripts/windows-build.sh [cmake --build arguments, e.g. --target tst_dbf_file]
#
# Environment: KVOR_WINDOWS_BUILD_DIR (default build-windows), KVOR_WINDOWS_JOBS (default 2),
# KVOR_WINDOWS_CACHE (where the SDK is cached, see scripts/windows-sdk.sh), KVOR_WINDOWS_CONFIGURE
# (more cmake arguments, e.g. "-DKVOR_TEST_DB_PORT=33170 -DKVOR_TEST_FTP_PORT=21170").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KVOR_WINDOWS_BUILD_DIR:-$root/build-windows}
jobs=${KVOR_WINDOWS_JOBS:-2}
triplet=x86_64-w64-mingw32

sdk=$(bash scripts/windows-sdk.sh | tail -n1)
[ -f "$sdk/.complete" ] || { echo "windows-build: no SDK in $sdk" >&2; exit 1; }

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
mkdir -p "$build"
KVOR_WINDOWS_SDK=$sdk cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DKVOR_WINDOWS_SDK="$sdk" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DOPENSSL_ROOT_DIR="$sdk" -DOPENSSL_USE_STATIC_LIBS=TRUE -DKVOR_BENCH=OFF \
    "${launcher[@]}" ${KVOR_WINDOWS_CONFIGURE:-} >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" "$@"

# The folder to ship: programs, the DLLs of the SDK and of the compiler's runtime, Qt's plugins.
dist=$build/dist
rm -rf "$dist"
mkdir -p "$dist/tools" "$dist/platforms" "$dist/styles" "$dist/tls"
[ -f "$build/kvor.exe" ] && cp "$build/kvor.exe" "$dist/"
for tool in kvor-dbf kvor-barcode kvor-print; do
    [ -f "$build/tools/$tool/$tool.exe" ] && cp "$build/tools/$tool/$tool.exe" "$dist/tools/"
done
for dll in "$sdk"/bin/Qt6Core.dll "$sdk"/bin/Qt6Gui.dll "$sdk"/bin/Qt6Widgets.dll "$sdk"/bin/Qt6PrintSupport.dll \
    "$sdk"/bin/Qt6Network.dll "$sdk"/bin/libcurl*.dll "$sdk"/lib/mariadb/libmariadb.dll; do
    [ -f "$dll" ] && cp "$dll" "$dist/"
done
cp "$sdk"/plugins/platforms/qwindows.dll "$sdk"/plugins/platforms/qoffscreen.dll "$dist/platforms/"
cp "$sdk"/plugins/styles/qwindowsvistastyle.dll "$dist/styles/" 2>/dev/null || true
cp "$sdk"/plugins/tls/qschannelbackend.dll "$dist/tls/" 2>/dev/null || true
# Connector/C loads its authentication plugins from its own folder.
if [ -d "$sdk/lib/mariadb/plugin" ]; then
    mkdir -p "$dist/plugin" && cp "$sdk"/lib/mariadb/plugin/*.dll "$dist/plugin/"
fi
# Qt's own texts in Czech (dialog buttons, context menus), found beside the program: the Windows Qt
# is built without translations, and the build machine's are of the same Qt version.
cp /usr/share/qt6/translations/qtbase_cs.qm "$dist/"
runtime=$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
    cp "$runtime/$dll" "$dist/"
done
cp /usr/$triplet/lib/libwinpthread-1.dll "$dist/"
find "$dist" -name '*.dll' -exec $triplet-strip --strip-unneeded {} +
# The tools find the same DLLs one folder up through the application folder only: copy them along.
cp "$dist"/*.dll "$dist/tools/"
[ -d "$build/docs" ] && cp "$build"/docs/* "$dist/" 2>/dev/null || true

# Every DLL that a shipped program names must be in the folder or be part of Windows.
missing=0
for exe in "$dist"/*.exe "$dist"/tools/*.exe "$dist"/*.dll "$dist"/platforms/*.dll; do
    [ -f "$exe" ] || continue
    for dll in $($triplet-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
        lower=${dll,,}
        [ -f "$(dirname "$exe")/$dll" ] || [ -f "$dist/$dll" ] && continue
        case $lower in
        api-ms-win-*|kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|ws2_32.dll|\
        crypt32.dll|secur32.dll|msvcrt.dll|comdlg32.dll|winspool.drv|winmm.dll|imm32.dll|dwmapi.dll|uxtheme.dll|\
        version.dll|netapi32.dll|userenv.dll|mpr.dll|shlwapi.dll|d3d11.dll|dxgi.dll|d2d1.dll|dwrite.dll|\
        setupapi.dll|wtsapi32.dll|bcrypt.dll|ncrypt.dll|iphlpapi.dll|dnsapi.dll|normaliz.dll|wldap32.dll|\
        authz.dll|comctl32.dll|shcore.dll|rpcrt4.dll|wininet.dll|winhttp.dll|d3d9.dll|dcomp.dll|oleacc.dll) ;;
        *) echo "windows-build: $(basename "$exe") needs $dll, which is not in dist/" >&2; missing=1 ;;
        esac
    done
done
echo "windows-build: $dist ($(du -sh "$dist" | cut -f1))"
exit $missing
