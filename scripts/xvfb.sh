# Sourced by the run and test scripts (also under set -e): an X server of the caller's own. Xvfb picks a free
# display number itself and says which once it takes connections, so that servers started at
# the same time never meet.
#   xvfb_start LOGFILE [XVFB OPTIONS...]   starts it and exports DISPLAY (fails when it does
#                                         not come up)
#   xvfb_stop              ends it again
unset XVFB_PID

xvfb_start() {
    local log=${1:-/dev/null} fifo n=
    [ $# -gt 0 ] && shift
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/tarvel-xvfb.XXXXXX") || return 1
    mkfifo -m 600 "$fifo" || return 1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$fifo" >"$log" 2>&1 </dev/null &
    XVFB_PID=$!
    # The read ends with the number, or empty when the server ends before it is ready.
    read -r -t 60 n <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$n" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
        echo "xvfb: the X server did not start" >&2
        [ -f "$log" ] && cat "$log" >&2
        xvfb_stop
        return 1
    fi
    export DISPLAY=":$n"
}

xvfb_stop() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    unset XVFB_PID
    return 0
}
