#!/bin/sh
# Installs what the build and the tests need, builds everything in build/, starts a
# private Firebird server on loopback for the multi-user tests, and runs every test.
# Fails when anything fails.
#
#   scripts/test.sh [extra ctest arguments, e.g. -R fb]
#
# The server lives in build/fbserver (own configuration, security database, SYSDBA
# password and lock folder, first free port from 3051 on) and is stopped on exit.
# The server tests find it through MORVANE_FB_SERVER, MORVANE_FB_USER,
# MORVANE_FB_PASSWORD, MORVANE_FB_DATADIR, MORVANE_FB_STOP and MORVANE_FB_START.
set -eu
. "$(dirname "$0")/common.sh"

# shellcheck disable=SC2086
ensure_packages $RUN_PACKAGES $TEST_PACKAGES

# Every C++ file as the checked-in .clang-format writes it, with Debian's clang-format 14
# (other versions lay some lines out differently).
check_format() {
    unformatted=$(cd "$ROOT" && git ls-files '*.cpp' '*.h' | while read -r f; do
        clang-format-14 --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
    done)
    if [ -n "$unformatted" ]; then
        say "Not formatted with .clang-format (run clang-format -i on them):" "$unformatted"
        exit 1
    fi
}
if [ -d "$ROOT/.git" ] || git -C "$ROOT" rev-parse >/dev/null 2>&1; then check_format; fi
# Assertions on: the preconditions the headers state are checked while the tests run.
configure_and_build ON

start_test_server
# The tests make their own databases and connection files; nothing of the user's.
unset MORVANE_CONNECTIONS FIREBIRD ISC_USER ISC_PASSWORD

ctest --test-dir "$BUILD" --output-on-failure --no-tests=error "$@"
