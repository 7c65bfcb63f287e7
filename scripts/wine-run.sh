#!/usr/bin/env bash
# CTest's emulator: runs one Windows test program under Wine in surroundings of its own, so
# that test programs running at the same time share nothing but the C: drive:
#   - a slot: a copy of $WINEPREFIX with a wineserver of its own, its screen at the dpi of
#     --dpi (default 96) (scripts/wine-prefix.sh);
#   - an X server of its own: what a test photographs is its own windows, whatever else runs;
#   - a virtual desktop of its own (on a bare X server, Wine's top-level windows are slow to
#     go away), TARVEL_DESKTOP_SIZE (default 1024x768) or --screen; its launcher does not pass
#     the exit code on, RUNEXIT writes it to a file;
#   - with --server, a test server of its own (tests/server/tarvel_server.py), reached through
#     TARVEL_TEST_SERVER_CONTROL (its control channel) and TARVEL_TEST_SERVER_PORT (its
#     default session).
# The program sees TARVEL_EXPECT_DPI and TARVEL_EXPECT_SCREEN when --dpi and --screen are given.
#   wine-run.sh [--dpi DPI] [--screen WIDTHxHEIGHT] [--server] RUNEXIT PROGRAM [ARGS...]
# The exit code is the program's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/wine-prefix.sh"

dpi=
size=${TARVEL_DESKTOP_SIZE:-1024x768}
server=
while [ $# -gt 0 ]; do
    case $1 in
        --dpi) dpi=$2; shift 2 ;;
        --screen) size=$2; export TARVEL_EXPECT_SCREEN="$2"; shift 2 ;;
        --server) server=1; shift ;;
        *) break ;;
    esac
done
if [ $# -lt 2 ]; then
    echo "usage: $0 [--dpi DPI] [--screen WIDTHxHEIGHT] [--server] RUNEXIT PROGRAM [ARGS...]" >&2
    exit 2
fi
: "${WINEPREFIX:?wine-run.sh needs WINEPREFIX (scripts/wine-env.sh sets it)}"
runexit=$1
prog=$2
shift 2
[ -f "$prog" ] || prog="$prog.exe"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-run.XXXXXX")
desktop=
server_pid=
cleanup() {
    [ -n "$desktop" ] && kill "$desktop" 2>/dev/null
    # The desktop's own process goes with its X server.
    xvfb_stop
    [ -n "$desktop" ] && wait "$desktop" 2>/dev/null
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

[ -n "$dpi" ] && export TARVEL_EXPECT_DPI="$dpi"
wine_take_slot "$WINEPREFIX" "${dpi:-96}" || { echo "wine-run: no copy of the prefix could be made ready" >&2; exit 1; }
export WINEPREFIX=$WINE_SLOT

# -terminate: should this script be killed outright, the X server still ends with the last of
# the run's programs.
xvfb_start "$tmp/xvfb.log" -terminate 8>&- || exit 1

if [ -n "$server" ]; then
    python3 "$here/../tests/server/tarvel_server.py" --ports-file "$tmp/ports" --parent-pid $$ \
        >"$tmp/server.log" 2>&1 8>&- &
    server_pid=$!
    while [ ! -s "$tmp/ports" ] && kill -0 "$server_pid" 2>/dev/null; do sleep 0.05; done
    if [ ! -s "$tmp/ports" ]; then
        echo "wine-run: the test server did not start" >&2
        cat "$tmp/server.log" >&2
        exit 1
    fi
    read -r _ control _ port <"$tmp/ports"
    export TARVEL_TEST_SERVER_CONTROL="$control" TARVEL_TEST_SERVER_PORT="$port"
fi

winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }
rcfile="$tmp/exit-code"
# The slot's lock (descriptor 8) stays with this script: the program's processes may outlive it.
wine explorer "/desktop=ctest$$,$size" "$(winpath "$runexit")" "$(winpath "$rcfile")" "$(winpath "$prog")" "$@" 8>&- &
desktop=$!
# runexit writes the code once the program has ended, exit and all; the desktop is not waited
# for (it lingers after its last program).
while [ ! -s "$rcfile" ] && kill -0 "$desktop" 2>/dev/null; do sleep 0.1; done
rc=$(tr -dc 0-9 <"$rcfile" 2>/dev/null)
[ -n "$rc" ] || { echo "wine-run: $prog ended without an exit code" >&2; exit 1; }
[ "$rc" -eq 0 ] && exit 0
echo "wine-run: $(basename "$prog") ended with exit code $rc" >&2
# A Windows exit code (an exception's, say) may be too large for the shell's.
[ "$rc" -lt 256 ] && exit "$rc"
exit 1
