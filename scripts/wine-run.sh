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
wine explorer "/desktop=ctest$$,$size" "$(winpath "$runexit")" "$(winpath "$rcfile")" "$(winpath "$prog")" "$@" &
desktop=$!
trap 'kill "$desktop" 2>/dev/null; rm -f "$rcfile"; exit 143' TERM INT HUP
# The desktop may outlive the program (a process it started still ending): once the exit
# code is there, give it a moment and then end it.
while kill -0 "$desktop" 2>/dev/null && [ ! -s "$rcfile" ]; do sleep 0.2; done
for _ in $(seq 50); do kill -0 "$desktop" 2>/dev/null || break; sleep 0.2; done
kill "$desktop" 2>/dev/null
wait "$desktop" 2>/dev/null
rc=$(tr -dc 0-9 <"$rcfile" 2>/dev/null)
rm -f "$rcfile"
[ -n "$rc" ] || { echo "wine-run: $prog ended without an exit code" >&2; exit 1; }
exit "$rc"
