#!/bin/sh
# Installs what the program needs, builds it in build/, creates the embedded tax
# category database with sample categories on first run, and starts the program.
#
#   scripts/setup.sh
#
# The database goes to ~/.local/share/morvane/quenza.fdb and a "Quenza" entry pointing
# at it to ~/.config/morvane/connections.ini, unless that file has one already (for
# instance one that names a Firebird server).
set -eu
. "$(dirname "$0")/common.sh"

# shellcheck disable=SC2086
ensure_packages $RUN_PACKAGES
configure_and_build OFF --target morvane ntaxdb

if ! "$BUILD/tools/ntaxdb" --if-missing --samples; then
    say "The database could not be set up (see above); the program will say what it finds."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    say "Built. There is no display to show the window on: start $BUILD/app/morvane from a desktop session."
    exit 0
fi
exec "$BUILD/app/morvane"
