# Sourced by the run and test scripts: a Wine prefix of the project's own, a display, and a
# persistent wineserver, all stopped again by wine_env_stop.
#
# Test programs run in copies of the prefix, slots (scripts/wine-prefix.sh), whose servers
# wine_env_stop ends too.
: "${BUILD:?}"
export WINEPREFIX="${WINEPREFIX_OVERRIDE:-$BUILD/wineprefix}"
export WINEDEBUG=-all
# No prompts to download .NET or Gecko, and no menu entries of the prefix's programs in the
# user's desktop menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
export LANG=en_US.UTF-8 LC_ALL=C.UTF-8
# What the test runner (scripts/wine-run.sh) starts a program through.
export TARVEL_RUNEXIT="$BUILD/tests/support/runexit.exe"
WINE_STARTED_PREFIXES=()
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"

wine_server_start() {
    WINEPREFIX="$1" wineserver -p >>"$BUILD/wineserver.log" 2>&1 </dev/null &
    # The prefix's services start with the first program and keep its output open: start
    # them here, so that no test's output stays open after the test has ended.
    WINEPREFIX="$1" wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
}

# The prefix made when missing, and a display.
wine_env_prepare() {
    if [ -z "${DISPLAY:-}" ]; then
        xvfb_start "$BUILD/xvfb.log" || return 1
    fi
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
        echo "wine: preparing the prefix $WINEPREFIX" >&2
        wineboot -i >/dev/null 2>&1 </dev/null || true
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 </dev/null || true
        # The registry reaches the prefix's files only when its server ends, and the slots
        # start from those files.
        wineserver -w
    fi
    # Debian's Wine looks for its own fonts in a folder where they are not: give the prefix
    # Tahoma, the device's font, by hand.
    local f
    for f in /usr/share/wine/fonts/tahoma*.ttf; do
        if [ -e "$f" ]; then ln -sf "$f" "$WINEPREFIX/drive_c/windows/Fonts/$(basename "$f")"; fi
    done
}

# The same, and the prefix's server started for the programs to come.
wine_env_start() {
    wine_env_prepare || return 1
    : >"$BUILD/wineserver.log"
    WINE_STARTED_PREFIXES=("$WINEPREFIX")
    wine_server_start "$WINEPREFIX"
}

wine_env_stop() {
    local p
    for p in "${WINE_STARTED_PREFIXES[@]}"; do WINEPREFIX="$p" wineserver -k >/dev/null 2>&1 || true; done
    for p in "${WINE_STARTED_PREFIXES[@]}"; do WINEPREFIX="$p" wineserver -w >/dev/null 2>&1 || true; done
    wine_stop_slots "$WINEPREFIX"
    xvfb_stop
    WINE_STARTED_PREFIXES=()
}
