#!/usr/bin/env bash
# Runs a test program under Wine with a fresh test server beside it, as every test program
# runs (scripts/wine-run.sh --server):
#   run-with-server.sh PROGRAM.exe [arguments...]
# The server's ports go to the program in TARVEL_TEST_SERVER_CONTROL (the control channel)
# and TARVEL_TEST_SERVER_PORT (its default session). The server ends with this script, and
# by itself when this script is killed outright.
: "${TARVEL_RUNEXIT:?run-with-server.sh needs TARVEL_RUNEXIT (scripts/wine-env.sh sets it)}"
exec "$(dirname "$0")/../../scripts/wine-run.sh" --server "$TARVEL_RUNEXIT" "$@"
