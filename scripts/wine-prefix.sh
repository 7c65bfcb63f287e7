# Sourced by scripts/wine-env.sh and scripts/wine-run.sh (also under set -e): copies of the
# prefix for test programs, and the clean-up after a prefix's server.
#
# A test program runs in a slot: a copy of the prefix (its registry copied, its C: drive
# shared) with a wineserver of its own, which no other program uses while it runs. Programs
# running at the same time then share no registry value, no screen settings (Wine keeps one
# dpi and one set of display settings per prefix) and no server (one wineserver for every
# program holds them all up on a busy machine). A slot's server stays up a while after its last
# program, for the next program that takes the slot.

# How long a slot's server outlives its last program, in seconds.
WINE_SLOT_PERSIST=60

# The slots of the prefix $1: as many as programs may run at once.
wine_slot_count() {
    printf '%s\n' "${TARVEL_PREFIX_SLOTS:-$(nproc)}"
}

# Takes a free slot of the prefix $1, made when missing, with its server up and its screen at
# dpi $2, and holds it until the calling shell ends through file descriptor 8 (so call it in
# that shell, not in a command substitution, and give every process started there that may
# outlive the shell 8>&-); the slot's prefix in WINE_SLOT.
wine_take_slot() {
    local main=$1 dpi=$2 slots n slot=
    slots=$(wine_slot_count "$main")
    for n in $(seq "$slots"); do
        exec 8>"$main-slot$n.lock"
        if flock -n 8; then
            slot="$main-slot$n"
            break
        fi
        exec 8>&-
    done
    if [ -z "$slot" ]; then
        # More programs at once than slots: wait for one.
        slot="$main-slot$(( $$ % slots + 1 ))"
        exec 8>"$slot.lock"
        flock 8
    fi
    wine_make_slot "$main" "$slot" "$WINE_SLOT_PERSIST" >&2 || return 1
    if [ "$(cat "$slot/.tarvel-dpi" 2>/dev/null)" != "$dpi" ]; then
        # Read by every program that starts, the desktop's first.
        # Its output goes to a file, not a pipe, which a service the command starts could hold.
        # A slot's server that ends on its idle timer just as the command comes can refuse it:
        # the server is started again and the command tried once more.
        local try
        for try in 1 2 3; do
            if WINEPREFIX="$slot" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
                /d "$dpi" /f </dev/null >"$slot.reg-add.log" 2>&1 8>&-; then
                break
            fi
            if [ "$try" -eq 3 ]; then
                printf 'wine-prefix: the dpi of %s could not be set to %s:\n' "$slot" "$dpi" >&2
                cat "$slot.reg-add.log" >&2
                return 1
            fi
            sleep 0.5
            WINEPREFIX="$slot" wineserver -p"$WINE_SLOT_PERSIST" </dev/null >/dev/null 2>&1 8>&- || true
        done
        printf '%s' "$dpi" >"$slot/.tarvel-dpi"
    fi
    WINE_SLOT=$slot
}

# Makes the slot $2 from the prefix $1 when it is missing or older than the prefix, and starts
# its server (up for $3 seconds after its last program) with the prefix's services, unless it
# runs already. The caller holds the slot.
wine_make_slot() {
    local main=$1 slot=$2 persist=$3 stamp
    stamp=$(cat "$main/.update-timestamp" 2>/dev/null || true)
    if [ ! -f "$slot/.tarvel-ready" ] || [ "$(cat "$slot/.tarvel-ready")" != "$stamp" ]; then
        WINEPREFIX="$slot" wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX="$slot" wineserver -w >/dev/null 2>&1 || true
        wine_remove_server_folder "$slot"
        rm -rf "$slot"
        mkdir -p "$slot"
        cp -a "$main"/*.reg "$main/dosdevices" "$slot"/ || return 1
        if [ -f "$main/.update-timestamp" ]; then cp -a "$main/.update-timestamp" "$slot"/; fi
        ln -s "$(readlink -f "$main/drive_c")" "$slot/drive_c"
        printf '%s' "$stamp" >"$slot/.tarvel-ready"
    fi
    # A server that runs already says so and stays; the first program of a new one starts the
    # prefix's services, which takes seconds.
    if WINEPREFIX="$slot" wineserver -p"$persist" </dev/null >/dev/null 2>&1 8>&-; then
        WINEPREFIX="$slot" wine cmd.exe /c exit </dev/null >/dev/null 2>&1 8>&- || true
    fi
}

# Makes every slot of the prefix $1 and starts its server, up for $2 seconds unless a program
# keeps it: at the same time, so that the programs to come find them ready.
wine_start_slots() {
    local main=$1 persist=$2 n
    for n in $(seq "$(wine_slot_count "$main")"); do
        (
            exec 8>"$main-slot$n.lock"
            flock 8
            wine_make_slot "$main" "$main-slot$n" "$persist"
        ) &
    done
    wait
}

# Ends the servers of every slot of the prefix $1.
wine_stop_slots() {
    local slot
    for slot in "$1"-slot*/; do
        [ -f "$slot/system.reg" ] && WINEPREFIX="${slot%/}" wineserver -k >/dev/null 2>&1
    done
    for slot in "$1"-slot*/; do
        [ -f "$slot/system.reg" ] && WINEPREFIX="${slot%/}" wineserver -w >/dev/null 2>&1
    done
    return 0
}

# Debian's Wine keeps each server's socket and lock in a folder of their own under the
# temporary folder, named in the prefix's file "wineserver"; a prefix that is thrown away
# would leave it behind.
wine_remove_server_folder() {
    local name
    name=$(cat "$1/wineserver" 2>/dev/null || true)
    case $name in
        wine-??????) rm -rf "${TMPDIR:-/tmp}/$name" "/tmp/$name" ;;
    esac
    return 0
}
