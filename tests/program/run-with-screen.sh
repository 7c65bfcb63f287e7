#!/usr/bin/env bash
# Runs the program tests on one device screen with a test server of their own beside them:
#   run-with-screen.sh DPI WIDTHxHEIGHT PROGRAM.exe [arguments...]
# The server's ports go to the tests as tests/connection/run-with-server.sh gives them; the
# screen is set up by tests/support/run-at-dpi.sh. The server ends with this script.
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
    echo "run-with-screen: the test server did not start" >&2
    cat "$tmp/server.log" >&2
    exit 1
fi
read -r _ control _ port <"$tmp/ports"
export TARVEL_TEST_SERVER_CONTROL="$control" TARVEL_TEST_SERVER_PORT="$port"
"$here/../support/run-at-dpi.sh" "$@" &
wait $!
