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
if [ -n "${TARVEL_TARGETS:-}" ]; then
    for t in $TARVEL_TARGETS; do cmake --build "$BUILD" -j"$(nproc)" --target "$t"; done
else
    cmake --build "$BUILD" -j"$(nproc)"
fi

source "$ROOT/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start
export TARVEL_TEST_OUTPUT="$BUILD/test-output"
mkdir -p "$TARVEL_TEST_OUTPUT"
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
