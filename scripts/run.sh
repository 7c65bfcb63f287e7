#!/usr/bin/env bash
# Runs TarvelMobile on a device screen against a demo server on this machine.
#   scripts/run.sh [--vga] [--screenshot FILE] [--interval SECONDS]
# Sets the machine up and builds the program as scripts/test.sh does (quick when that is
# done), starts the test server as the demo server (user and password are printed), points
# the program's server settings at it and starts the program in a 240x320 device screen at
# 96 dpi (--vga: 480x640 at 192 dpi), in a Wine prefix of the run's own. With a display the
# device screen opens on it; without one it runs on a virtual X server and a picture of the
# device screen is written to FILE (default: build/run/device-screen.png) every few seconds.
# Ending the program (Exit in its main menu, Cancel on its log-on page) ends everything that
# this command started; so does Ctrl-C.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TARVEL_BUILD:-$ROOT/build}

size=240x320
dpi=96
shot=
interval=3
while [ $# -gt 0 ]; do
    case "$1" in
        --vga) size=480x640; dpi=192 ;;
        --screenshot) shot=${2:?--screenshot needs a file}; shift ;;
        --interval) interval=${2:?--interval needs seconds}; shift ;;
        -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "run.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
    esac
    shift
done
case "$interval" in ''|*[!0-9]*) echo "run.sh: --interval takes whole seconds" >&2; exit 2 ;; esac

DEPS=$("$ROOT/scripts/setup.sh" | tail -n1)
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_DEPS="$DEPS" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target TarvelMobile >/dev/null

RUN="$BUILD/run"
mkdir -p "$RUN"
[ -n "$shot" ] || shot="$RUN/device-screen.png"
case "$shot" in /*) ;; *) shot="$PWD/$shot" ;; esac

# The run's own prefix, so that its registry and files stay apart from the tests'.
export WINEPREFIX_OVERRIDE="$BUILD/run-prefix"
source "$ROOT/scripts/wine-env.sh"
server_pid=
screen_pid=
program_pid=
xvfb_pid=
stop_all() {
    trap - EXIT INT TERM HUP
    for p in $screen_pid $program_pid $server_pid; do kill "$p" 2>/dev/null || true; done
    for p in $screen_pid $program_pid $server_pid; do wait "$p" 2>/dev/null || true; done
    wine_env_stop
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap stop_all EXIT
trap 'exit 130' INT TERM HUP
# Without a display: a virtual X server exactly the device screen's size, which keeps its
# picture in a file that screen-png.py turns into the PNG.
fbdir=
if [ -z "${DISPLAY:-}" ]; then
    fbdir="$RUN/framebuffer"
    mkdir -p "$fbdir"
    n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "${size}x24" -fbdir "$fbdir" -nolisten tcp >"$RUN/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
wine_env_start

# The program runs from the prefix's C: drive, where the device's root paths land.
folder="$WINEPREFIX/drive_c/TarvelMobile"
mkdir -p "$folder"
cp "$BUILD/app/TarvelMobile.exe" "$folder/"
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }

ports="$RUN/server-ports"
rm -f "$ports"
python3 "$ROOT/tests/server/tarvel_server.py" --demo --ports-file "$ports" --parent-pid $$ >"$RUN/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -s "$ports" ] && break; sleep 0.1; done
port=$(awk '{for (i = 1; i < NF; i++) if ($i == "server") print $(i + 1)}' "$ports" 2>/dev/null || true)
[ -n "$port" ] || { echo "run.sh: the demo server did not start (see $RUN/server.log)" >&2; exit 1; }

# The device screen, and the server settings of the program pointed at the demo server.
{
    echo 'REGEDIT4'
    echo
    echo '[HKEY_CURRENT_USER\Control Panel\Desktop]'
    printf '"LogPixels"=dword:%08x\n' "$dpi"
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Explorer]'
    echo '"Desktop"="Default"'
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]'
    echo "\"Default\"=\"$size\""
    echo
    echo '[HKEY_CURRENT_USER\Software\Velmora\TarvelMobile\settings]'
    echo '"server"="127.0.0.1"'
    printf '"port"=dword:%08x\n' "$port"
    echo '"user"="demo"'
} >"$RUN/settings.reg"
wine regedit /S "$(winpath "$RUN/settings.reg")" >/dev/null 2>&1 </dev/null
# The desktop reads its size when it starts: a server that has the old one must go first.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >"$BUILD/wineserver.log" 2>&1 </dev/null &
WINESERVER_STARTED=1

echo "TarvelMobile on a ${size} device screen at ${dpi} dpi"
echo "Demo server on 127.0.0.1:$port -- user: demo  password: demo"
(cd "$folder" && exec wine 'C:\TarvelMobile\TarvelMobile.exe') >"$RUN/program.log" 2>&1 </dev/null &
program_pid=$!
if [ -n "$fbdir" ]; then
    python3 "$ROOT/scripts/screen-png.py" "$fbdir/Xvfb_screen0" "$shot" "$interval" 2>>"$RUN/xvfb.log" &
    screen_pid=$!
    echo "No display: a picture of the device screen is written to $shot every ${interval} s"
fi
echo "End the program (Exit in its main menu) or press Ctrl-C to stop."
wait "$program_pid" || true
program_pid=
echo "TarvelMobile has ended."
