#!/usr/bin/env bash
# Runs one Windows test program under Wine with the screen at another dpi and, when a size is
# given, in a virtual desktop of that size (the device's screen):
#   run-at-dpi.sh DPI WIDTHxHEIGHT|- PROGRAM [ARGS...]
# It runs as every test program does (scripts/wine-run.sh: an X server and a desktop of its
# own), in the prefix's twin at that dpi. The program sees TARVEL_EXPECT_DPI and, with a size,
# TARVEL_EXPECT_SCREEN. The exit code is the program's.
set -u
if [ $# -lt 3 ]; then
    echo "usage: $0 DPI WIDTHxHEIGHT|- PROGRAM [ARGS...]" >&2
    exit 2
fi
dpi=$1
size=$2
shift 2
: "${TARVEL_RUNEXIT:?run-at-dpi.sh needs TARVEL_RUNEXIT (scripts/wine-env.sh sets it)}"
screen=()
[ "$size" != "-" ] && screen=(--screen "$size")
exec "$(dirname "$0")/../../scripts/wine-run.sh" --dpi "$dpi" "${screen[@]}" "$TARVEL_RUNEXIT" "$@"
