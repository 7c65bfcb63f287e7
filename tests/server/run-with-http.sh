#!/usr/bin/env bash
# Runs a command with a fresh HTTP test server (tarvel_http_server.py) beside it:
#   run-with-http.sh COMMAND [arguments...]
# The server's port goes to the command in TARVEL_TEST_HTTP_PORT, the folder it serves (a
# fresh one, removed afterwards) in TARVEL_TEST_HTTP_ROOT as a Windows path. The server ends
# with this script, and by itself when this script is killed outright.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
mkdir "$tmp/root"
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

python3 "$here/tarvel_http_server.py" --root "$tmp/root" --ports-file "$tmp/ports" --parent-pid $$ \
    >"$tmp/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$tmp/ports" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$tmp/ports" ]; then
    echo "run-with-http: the HTTP server did not start" >&2
    cat "$tmp/server.log" >&2
    exit 1
fi
read -r _ port <"$tmp/ports"
root=$(readlink -f "$tmp/root")
export TARVEL_TEST_HTTP_PORT="$port" TARVEL_TEST_HTTP_ROOT="Z:${root//\//\\}"
"$@"
