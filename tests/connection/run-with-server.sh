#!/usr/bin/env bash
# Runs a test program under Wine with a fresh test server beside it:
#   run-with-server.sh PROGRAM.exe [arguments...]
#   run-with-server.sh RUNNER.sh [arguments...]   (a runner script that starts Wine itself)
# The server's ports go to the program in TARVEL_TEST_SERVER_CONTROL (the control channel)
# and TARVEL_TEST_SERVER_PORT (its default session). The server ends with this script, and
# by itself when this script is killed outright.
set -u
here=$(cd "$(dirname "$0")" && pwd)
server="$here/../server/tarvel_server.py"
tmp=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

python3 "$server" --ports-file "$tmp/ports" --parent-pid $$ >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$tmp/ports" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$tmp/ports" ]; then
    echo "run-with-server: the test server did not start" >&2
    cat "$tmp/server.log" >&2
    exit 1
fi
read -r _ control _ port <"$tmp/ports"
export TARVEL_TEST_SERVER_CONTROL="$control" TARVEL_TEST_SERVER_PORT="$port"
case "$1" in
    *.sh) "$@" ;;
    *) wine "$@" ;;
esac
