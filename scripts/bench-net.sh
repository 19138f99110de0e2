#!/bin/sh
# Runs a benchmark that needs a Firebird server against a private one on loopback,
# started here and stopped on exit. Builds first.
#
#   scripts/bench-net.sh [--delay MS] [--sizes 200,10000,100000]     round trips, bytes
#   MORVANE_BENCH=bench_live scripts/bench-net.sh [--sizes 1000,100000]   others' saves
set -eu
. "$(dirname "$0")/common.sh"
# shellcheck disable=SC2086
ensure_packages $RUN_PACKAGES $TEST_PACKAGES
# The existing build as it is configured (the test build keeps its assertions), or a
# new one without them.
if [ -f "$BUILD/CMakeCache.txt" ]; then
    cmake --build "$BUILD" -j "$JOBS" --target bench_net bench_live
else
    configure_and_build OFF --target bench_net bench_live
fi
start_test_server
unset MORVANE_CONNECTIONS FIREBIRD ISC_USER ISC_PASSWORD
"$BUILD/bench/${MORVANE_BENCH:-bench_net}" "$@"
