#!/usr/bin/env bash
# Runs one Windows program under Wine with the screen at another dpi and, when a size is
# given, in a virtual desktop of that size (the device's screen):
#   run-at-dpi.sh DPI WIDTHxHEIGHT|- PROGRAM [ARGS...]
# The program runs in a throwaway prefix that has copies of the registry of $WINEPREFIX and
# its own wineserver, so that programs running at the same time in $WINEPREFIX keep their
# screen (the C: drive is shared). The program sees TARVEL_EXPECT_DPI and, with a size,
# TARVEL_EXPECT_SCREEN. The exit code is the program's.
set -uo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 DPI WIDTHxHEIGHT|- PROGRAM [ARGS...]" >&2
    exit 2
fi
dpi=$1
size=$2
shift 2
: "${WINEPREFIX:?run-at-dpi.sh needs WINEPREFIX (scripts/wine-env.sh sets it)}"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-dpi.XXXXXX")
prefix="$tmp/prefix"
cleanup() {
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

mkdir "$prefix"
cp -a "$WINEPREFIX"/*.reg "$WINEPREFIX"/dosdevices "$prefix"/ || exit 1
[ -f "$WINEPREFIX/.update-timestamp" ] && cp -a "$WINEPREFIX/.update-timestamp" "$prefix"/
ln -s "$WINEPREFIX/drive_c" "$prefix/drive_c"
export WINEPREFIX="$prefix"

# One import, and the server that it starts is stopped again: the desktop process of the
# prefix reads the screen settings when it starts, which is with the program.
{
    echo 'REGEDIT4'
    echo
    echo '[HKEY_CURRENT_USER\Control Panel\Desktop]'
    printf '"LogPixels"=dword:%08x\n' "$dpi"
    if [ "$size" != "-" ]; then
        echo
        echo '[HKEY_CURRENT_USER\Software\Wine\Explorer]'
        echo '"Desktop"="Default"'
        echo
        echo '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]'
        echo "\"Default\"=\"$size\""
    fi
} >"$tmp/screen.reg"
if ! wine regedit /S "Z:${tmp//\//\\}\\screen.reg" >"$tmp/setup.log" 2>&1 </dev/null; then
    echo "run-at-dpi.sh: could not set the screen in the prefix copy:" >&2
    cat "$tmp/setup.log" >&2
    exit 1
fi
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
[ "$size" != "-" ] && export TARVEL_EXPECT_SCREEN="$size"

export TARVEL_EXPECT_DPI="$dpi"
# In the background, so that a timeout's signal reaches the trap at once.
wine "$@" &
wait $!
rc=$?
[ $rc -ne 0 ] && echo "run-at-dpi.sh: the program ended with exit code $rc" >&2
exit $rc
