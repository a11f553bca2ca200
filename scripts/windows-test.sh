#!/usr/bin/env bash
# The Windows leg: the SDK (cached), the cross build, every test under Wine through CTest, the
# installer setupkvr.exe, and the installer and the update loop tried under Wine on a virtual X
# server. scripts/test.sh runs it after the Linux leg.
#
#   scripts/windows-test.sh [STEP...]     steps: build installer tests install update (default all,
#                                         in this order: a test runs the road from the installed folder)
#
# install: a Wine prefix of its own (build-windows/wine-install), setupkvr.exe run silently, the
#   installed program started from the Start-menu folder's target until its settings window shows
#   (captured into build-windows/windows-settings.png), the user's files put beside it, a second
#   install over it, then the uninstaller; the user's files must outlive both.
# update: the program installed where the update hand-off of a removable-drive installation points
#   (Drive=C:), a newer signed build published on a test FTP server; the program finds it at
#   start-up, the question is answered "Instalovat", the installer replaces the program and starts
#   it, and the new build's own check (verze.log) shows that it is the one running.
#
# Environment: KVOR_WINDOWS_BUILD_DIR, KVOR_WINDOWS_JOBS, KVOR_WINDOWS_CONFIGURE (see
# windows-build.sh), KVOR_WINDOWS_CTEST (more ctest arguments), KVOR_WINDOWS_FTP_PORT (the update
# loop's FTP server, default 2137), KVOR_WINDOWS_SCREENSHOT (where to copy the capture too).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KVOR_WINDOWS_BUILD_DIR:-$root/build-windows}
jobs=${KVOR_WINDOWS_JOBS:-2}
ftp_port=${KVOR_WINDOWS_FTP_PORT:-2137}
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(build installer tests install update)

log() { echo "== windows: $*"; }
die() {
    echo "windows-test: $*" >&2
    exit 1
}

# Wine without its crash debugger and browser plugins, in the prefix given.
use_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
    unset KVOR_HOST_BRIDGE
    rm -rf "$WINEPREFIX"
    wine wineboot -i >/dev/null 2>&1 || true
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1 || true
    wineserver -w
}

# The Linux path of a folder of the prefix's drive C:.
on_c() { echo "$WINEPREFIX/drive_c/$1"; }

# Runs wine in the background on the virtual display; its PID in $program.
start_program() {
    wine "$@" >>"$work/wine.log" 2>&1 &
    program=$!
}

# Answers a message box: "only" clicks its one button in the middle; "first" clicks the first of
# two buttons, and the middle when the box is still there (a box of one button). A click, not a
# key: a key sent while the box closes would reach the window below it.
answer_box() {
    local box=$1 which=$2 x
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$box" 2>/dev/null)" || return 0
    for x in $([ "$which" = first ] && echo $((WIDTH / 2 - 45))) $((WIDTH / 2)); do
        xdotool mousemove --window "$box" "$x" $((HEIGHT - 22)) click 1 2>/dev/null || return 0
        sleep 1
        xdotool search --onlyvisible --name "^Trivan05$" 2>/dev/null | grep -qx "$box" || return 0
    done
}

# Waits (up to $2 seconds) for a visible window whose name matches $1; answers every box captioned
# "Trivan05" on the way (answer_box $3; empty: leave them). Prints the window id.
wait_window() {
    local name=$1 seconds=$2 answer=${3:-} found box
    for _ in $(seq $((seconds * 5))); do
        found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1 || true)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        if [ -n "$answer" ]; then
            for box in $(xdotool search --onlyvisible --name "^Trivan05$" 2>/dev/null); do
                answer_box "$box" "$answer"
            done
        fi
        sleep 0.2
    done
    echo "windows-test: no window \"$name\"; on the screen:" >&2
    for box in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname "$box" >&2 || true; done
    tail -n 20 "$work/wine.log" >&2 || true
    return 1
}

# The helpers above as a file for the shell on the virtual display to source; prints its path.
helpers() {
    { declare -f start_program answer_box wait_window; declare -p work; } >"$work/helpers.sh"
    echo "$work/helpers.sh"
}

# A profile file as the program reads it: Windows-1250, CR LF.
write_profile() { iconv -f UTF-8 -t CP1250 | sed 's/$/\r/' >"$1"; }

step_build() {
    log "SDK and build"
    bash scripts/windows-build.sh
}

step_tests() {
    log "tests under Wine"
    # The suites that need what only Linux offers run in the Linux leg; they are named here, not
    # reported as skipped.
    ctest --test-dir "$build" -N -L linux-only --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    if "linux-only" in next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), []):
        print("  in the Linux leg only:", test["name"], "-", test["command"][-1].split("Linux only: ")[-1].split("'"'"'")[0])
'
    # One test at a time: Wine's start-up dominates and the fixtures' servers are shared.
    # shellcheck disable=SC2086
    ctest --test-dir "$build" --output-on-failure --timeout 900 -LE linux-only ${KVOR_WINDOWS_CTEST:-}
}

step_installer() {
    log "installer"
    bash scripts/windows-installer.sh "$build/setupkvr.exe"
}

# Everything the installer must keep: a settings file, a table and a saved-text file of the user's.
put_user_files() {
    mkdir -p "$1/data"
    printf '[TFmozno]\r\nIco=12345678\r\n' >"$1/kvor.ini"
    printf 'table of the user' >"$1/data/zadost.dbf"
    printf 'text of the user\r\n' >"$1/ODRUDA.txt"
}
check_user_files() {
    [ "$(cat "$1/kvor.ini")" = "$(printf '[TFmozno]\r\nIco=12345678\r')" ] || die "$2: kvor.ini changed"
    [ "$(cat "$1/data/zadost.dbf")" = "table of the user" ] || die "$2: data/ changed"
    [ -f "$1/ODRUDA.txt" ] || die "$2: a saved-text file is gone"
}

# A work folder $work and a Wine prefix, both new, for the check named $1.
fresh_wine() {
    [ -f "$build/setupkvr.exe" ] || die "no $build/setupkvr.exe"
    work=$build/windows-$1
    rm -rf "$work"
    mkdir -p "$work"
    use_prefix "$build/wine-$1"
}

step_install() {
    log "install, start, uninstall under Wine"
    fresh_wine install
    wine "$build/setupkvr.exe" /S >>"$work/wine.log" 2>&1
    wineserver -w
    local folder menu
    folder=$(on_c "users/$(id -un)/AppData/Local/Programs/pelmar/trivan05/kvor05")
    menu=$(on_c "users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kvor Pro")
    for f in kvor.exe uninstall.exe Qt6Core.dll libmariadb.dll platforms/qwindows.dll zadosti.pdf; do
        [ -f "$folder/$f" ] || die "not installed: $folder/$f"
    done
    [ -f "$folder/../Trivan05.ini" ] || die "no Trivan05.ini one folder up"
    [ -f "$menu/Kvor Pro.lnk" ] || die "no Start-menu entry in $menu"
    [ -d "$folder/data" ] || die "no data folder"

    # The program as the Start-menu entry starts it, until the settings window of a new program
    # folder shows; a message that it works offline is answered on the way.
    local shot=$build/windows-settings.png
    xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
        set -e
        . "$1"
        start_program "C:\\users\\$(id -un)\\AppData\\Local\\Programs\\pelmar\\trivan05\\kvor05\\kvor.exe"
        window=$(wait_window "servis" 120 only)
        # Under Wine the dialog paints its contents only after the first input that reaches it.
        sleep 2
        xdotool mousemove --window "$window" 5 5 mousemove --window "$window" 60 60 2>/dev/null || true
        sleep 3
        window=$(wait_window "servis" 10) # Wine may have made the window anew meanwhile
        xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"$2"
        kill $program 2>/dev/null || true
        wineserver -k 2>/dev/null || true
    ' _ "$(helpers)" "$shot"
    [ -s "$shot" ] || die "no picture of the settings window"
    # The program was killed, as a crash would end it: its lock stays, naming a process id that
    # Wine's next server gives the next program again, which then takes the lock for its own.
    rm -f "$folder/kvor.lck"
    [ -z "${KVOR_WINDOWS_SCREENSHOT:-}" ] || cp "$shot" "$KVOR_WINDOWS_SCREENSHOT"

    # A second install over the first keeps the user's files, Trivan05.ini included.
    put_user_files "$folder"
    printf '[Removable]\r\nDrive=\r\n; the user\x27s own\r\n' >"$folder/../Trivan05.ini"
    cp "$folder/../Trivan05.ini" "$work/Trivan05.ini"
    wine "$build/setupkvr.exe" /S >>"$work/wine.log" 2>&1
    wineserver -w
    check_user_files "$folder" "reinstalling"
    cmp -s "$folder/../Trivan05.ini" "$work/Trivan05.ini" || die "reinstalling replaced Trivan05.ini"

    wine "$folder/uninstall.exe" /S >>"$work/wine.log" 2>&1
    wineserver -w
    [ ! -e "$folder/kvor.exe" ] && [ ! -e "$folder/platforms" ] && [ ! -e "$folder/uninstall.exe" ] ||
        die "the uninstaller left program files: $(ls "$folder")"
    [ ! -e "$menu/Kvor Pro.lnk" ] || die "the uninstaller left the Start-menu entry"
    check_user_files "$folder" "uninstalling"
    log "installed, started, reinstalled and uninstalled"
}

step_update() {
    log "update loop under Wine"
    fresh_wine update
    # The installed build, where a removable-drive installation on C: lives.
    local folder
    folder=$(on_c "Program Files/pelmar/trivan05/kvor05")
    wine "$build/setupkvr.exe" /S '/DIR=C:\program files\pelmar\trivan05\kvor05' >>"$work/wine.log" 2>&1
    wineserver -w
    [ -f "$folder/kvor.exe" ] || die "the first build is not installed in $folder"
    put_user_files "$folder"
    write_profile "$folder/../Trivan05.ini" <<INI
[LogON]
_FTP=127.0.0.1
_FTPport=$ftp_port
_FTPpassive=True
[Removable]
Drive=C:
INI

    # The newer build: the same program with a later file time, published with that time as its
    # release stamp and signed with the key the build trusts.
    cp -a "$build/dist" "$work/dist"
    # An even second: the installed file keeps its time only to two seconds, and a stamp later
    # than the installed file would make the new build find itself again.
    touch -d "@$((($(date +%s) + 120) / 2 * 2))" "$work/dist/kvor.exe"
    local stamp
    stamp=$(date -r "$work/dist/kvor.exe" '+%F %T')
    mkdir -p "$work/setup"
    KVOR_WINDOWS_DIST=$work/dist KVOR_INSTALLER_VERSION=9.9.9.9 \
        bash scripts/windows-installer.sh "$work/setup/setupkvr.exe" >/dev/null
    bash scripts/vendor-ftp.sh start "$work/ftp" "$ftp_port" >/dev/null
    trap 'bash scripts/vendor-ftp.sh stop "$work/ftp" >/dev/null 2>&1 || true' EXIT
    KVOR_UPDATE_KEY=$build/update-key/update-key.pem \
        bash scripts/vendor-ftp.sh publish "$work/ftp" "$stamp" "$work/setup/setupkvr.exe" >/dev/null

    # Started as installed: the check at start-up asks, and the first button is "Instalovat". The
    # installer starts the new build, whose own check rewrites verze.log with its file time.
    xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
        . "$1"
        start_program "C:\\program files\\pelmar\\trivan05\\kvor05\\kvor.exe"
        for _ in $(seq 300); do
            grep -q "^Verze programu: $3" "$2/verze.log" 2>/dev/null && break
            for box in $(xdotool search --onlyvisible --name "^Trivan05$" 2>/dev/null); do
                answer_box "$box" first
            done
            sleep 1
        done
        sleep 5
        wineserver -k 2>/dev/null || true
    ' _ "$(helpers)" "$folder" "$stamp"
    grep -q "RETR setupkvr.exe" "$work/ftp/ftpd.log" || die "the program never fetched the installer"
    [ "$(date -r "$folder/kvor.exe" '+%F %T')" = "$stamp" ] || die "the program file was not replaced"
    # The new build's own check: its file time is the published stamp, so it found nothing newer.
    local verze
    verze=$(tr -d '\r' <"$folder/verze.log")
    [ "$verze" = "$(printf 'Verze programu: %s\nVerze internet: %s' "$stamp" "$stamp")" ] ||
        die "the new build did not run its check: verze.log reads: $verze"
    check_user_files "$folder" "updating"
    log "updated to the build of $stamp, which started"
}

for step in "${steps[@]}"; do
    case $step in
    build | tests | installer | install | update) "step_$step" ;;
    *) die "unknown step: $step (build installer tests install update)" ;;
    esac
done
