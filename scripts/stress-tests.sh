#!/usr/bin/env bash
# Runs the whole test suite several times in a row while other processes keep the machine's
# cores busy, and prints each run's result and what failed.
#   scripts/stress-tests.sh [-n RUNS] [-l BUSY] [ctest arguments...]
# RUNS defaults to 5; BUSY is the number of busy loops beside the tests (default: one per
# core, 0 for none). The build and the prefix are made once, before the first run. The logs
# of the runs stay in <build>/stress/. The exit code is 0 only when every run passed.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TARVEL_BUILD:-$ROOT/build}
runs=5
busy=$(nproc)
while getopts "n:l:h" opt; do
    case $opt in
        n) runs=$OPTARG ;;
        l) busy=$OPTARG ;;
        *) sed -n '2,8p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

logs="$BUILD/stress"
mkdir -p "$logs"
echo "stress: building and preparing the prefix"
if ! "$ROOT/scripts/test.sh" -R '^$' >"$logs/build.log" 2>&1; then
    echo "stress: the build failed (see $logs/build.log)" >&2
    tail -n 30 "$logs/build.log" >&2
    exit 1
fi

loaders=()
stop_load() {
    local pid
    for pid in "${loaders[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${loaders[@]}"; do wait "$pid" 2>/dev/null; done
    loaders=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM HUP
for _ in $(seq "$busy"); do
    ( trap - INT TERM HUP; while :; do :; done ) &
    loaders+=($!)
done
echo "stress: $runs runs, $busy busy loops beside them, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

failed_runs=0
declare -A failures=()
for run in $(seq "$runs"); do
    log="$logs/run-$run.log"
    start=$(date +%s)
    "$ROOT/scripts/test.sh" "$@" >"$log" 2>&1
    rc=$?
    took=$(( $(date +%s) - start ))
    # ctest lists what failed at the end, one "<number> - <name> (<reason>)" line each.
    mapfile -t failed < <(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p')
    if [ $rc -eq 0 ]; then
        echo "run $run: passed in ${took} s (load $(cut -d' ' -f1 /proc/loadavg))"
    else
        failed_runs=$((failed_runs + 1))
        echo "run $run: FAILED (exit code $rc) in ${took} s: ${failed[*]:-see the log}  [$log]"
        for name in "${failed[@]}"; do failures[$name]=$(( ${failures[$name]:-0} + 1 )); done
        # The failed checks, as GoogleTest reported them.
        grep -E '^\S+\.(cpp|h):[0-9]+: Failure|^\[  FAILED  \] [^ ]+\.[^ ]+( |$)|wine-run:|run-at-dpi.sh:|test program:' "$log" \
            | sort | uniq | head -n 40 | sed 's/^/    /'
    fi
done
stop_load

echo "stress: $runs runs, $failed_runs failures"
for name in "${!failures[@]}"; do
    echo "    $name failed in ${failures[$name]} of $runs runs"
done
[ $failed_runs -eq 0 ]
