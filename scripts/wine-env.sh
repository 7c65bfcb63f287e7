# Sourced by the run and test scripts: a Wine prefix of the project's own, a display, and a
# persistent wineserver, all stopped again by wine_env_stop.
: "${BUILD:?}"
export WINEPREFIX="${WINEPREFIX_OVERRIDE:-$BUILD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
export LANG=en_US.UTF-8 LC_ALL=C.UTF-8
unset WINESERVER_STARTED XVFB_PID

wine_env_start() {
    if [ -z "${DISPLAY:-}" ]; then
        local n=90
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$BUILD/xvfb.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    fi
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
        echo "wine: preparing the prefix $WINEPREFIX" >&2
        wineboot -i >/dev/null 2>&1 </dev/null || true
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 </dev/null || true
        # The registry reaches the prefix's files only when its server ends, and tests that
        # run in copies of the prefix read those files.
        wineserver -w
    fi
    # Debian's Wine looks for its own fonts in a folder where they are not: give the prefix
    # Tahoma, the device's font, by hand.
    local f
    for f in /usr/share/wine/fonts/tahoma*.ttf; do
        if [ -e "$f" ]; then ln -sf "$f" "$WINEPREFIX/drive_c/windows/Fonts/$(basename "$f")"; fi
    done
    wineserver -p >"$BUILD/wineserver.log" 2>&1 </dev/null &
    WINESERVER_STARTED=1
    # The prefix's services start with the first program and keep its output open: start
    # them here, so that no test's output stays open after the test has ended.
    wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
}

wine_env_stop() {
    if [ -n "${WINESERVER_STARTED:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
    if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
    unset WINESERVER_STARTED XVFB_PID
}
