#!/usr/bin/env bash
# CTest's emulator: runs one Windows program under Wine, inside a virtual desktop of its own
# (on a bare X server without a window manager, Wine's top-level windows are slow to go away,
# and a desktop per program keeps parallel tests' windows apart).
#   wine-run.sh RUNEXIT PROGRAM [ARGS...]
set -u
runexit=$1; shift
size=${TARVEL_DESKTOP_SIZE:-1024x768}
rcfile=$(mktemp)
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }
prog=$1; shift
[ -f "$prog" ] || prog="$prog.exe"
wine explorer "/desktop=ctest$$,$size" "$(winpath "$runexit")" "$(winpath "$rcfile")" "$(winpath "$prog")" "$@"
rc=$(tr -dc 0-9 <"$rcfile" 2>/dev/null)
rm -f "$rcfile"
[ -n "$rc" ] || { echo "wine-run: $prog ended without an exit code" >&2; exit 1; }
exit "$rc"
