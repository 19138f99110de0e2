#!/bin/sh
# Runs a test program on a private D-Bus session whose secret service (GNOME Keyring)
# holds a fresh, unlocked login keyring in a scratch home of its own:
#   with-secret-store.sh PROGRAM [ARGS...]
# Nothing of the user's session, keyring or home is touched.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
# The keyring's password only unlocks this throw-away keyring.
dbus-run-session -- sh -c \
    'printf %s scratch-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
     exec "$@"' sh "$@"
