#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test under Wine.
#   scripts/test.sh            all tests
#   scripts/test.sh -R regex   only the matching test programs (passed on to ctest)
# TARVEL_BUILD names another build folder (each has its own Wine prefix); TARVEL_TARGETS
# builds only the named targets.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TARVEL_BUILD:-$ROOT/build}
DEPS=$("$ROOT/scripts/setup.sh" | tail -n1)

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_DEPS="$DEPS" >/dev/null

source "$ROOT/scripts/wine-env.sh"
slots_started=
stop() {
    if [ -n "$slots_started" ]; then wait "$slots_started" 2>/dev/null || true; fi
    wine_env_stop
}
trap stop EXIT
wine_env_prepare
# Each test program runs in a copy of the prefix with a server of its own (scripts/wine-run.sh):
# their servers start while the build runs, and stay up until the end (or ten minutes).
wine_start_slots "$WINEPREFIX" 600 >/dev/null 2>&1 &
slots_started=$!

if [ -n "${TARVEL_TARGETS:-}" ]; then
    for t in $TARVEL_TARGETS; do cmake --build "$BUILD" -j"$(nproc)" --target "$t"; done
else
    cmake --build "$BUILD" -j"$(nproc)"
fi
wait "$slots_started" || true
slots_started=

export TARVEL_TEST_OUTPUT="$BUILD/test-output"
mkdir -p "$TARVEL_TEST_OUTPUT"
cd "$BUILD"

# ctest's output as it comes, and a line whenever it has been quiet for 30 s: what is still
# running, and for how long.
progress() {
    local line start=$SECONDS
    declare -A running_tests=()
    while :; do
        if IFS= read -r -t 30 line; then
            printf '%s\n' "$line"
            if [[ $line =~ ^[[:space:]]*Start[[:space:]]+[0-9]+:[[:space:]]+([^[:space:]]+) ]]; then
                running_tests[${BASH_REMATCH[1]}]=1
            elif [[ $line =~ Test[[:space:]]+#[0-9]+:[[:space:]]+([^[:space:]]+)[[:space:]] ]]; then
                unset "running_tests[${BASH_REMATCH[1]}]"
            fi
        elif [ $? -gt 128 ]; then
            [ -n "$line" ] && printf '%s' "$line"
            printf 'test.sh: %d s, still running: %s\n' $((SECONDS - start)) "${!running_tests[*]}"
        else
            [ -n "$line" ] && printf '%s\n' "$line"
            return 0
        fi
    done
}
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@" 2>&1 | progress
exit "${PIPESTATUS[0]}"
