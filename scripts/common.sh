# Shared by setup.sh and test.sh: the Debian packages the project needs and a way to
# install the missing ones. Sourced, not run.

# Building and running the program. Packages install without their recommendations, so
# what the program loads by name is listed too: libsecret (the password store's client
# library loads it) and Qt's SQLite driver (the button kit's example and its tests).
RUN_PACKAGES="cmake make g++ pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools
qt6-translations-l10n libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils
fonts-arphic-uming qtkeychain-qt6-dev libsecret-1-0 libqt6sql6-sqlite"
# Running the tests and taking screenshots: a virtual X display, and the Firebird
# server binary for the loopback server of the multi-user tests; dpkg-dev and lintian
# build and check the Debian package.
TEST_PACKAGES="xvfb xauth firebird3.0-server clang-format-14 git dpkg-dev lintian dbus
gnome-keyring desktop-file-utils"

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="${MORVANE_BUILD_DIR:-$ROOT/build}"
JOBS=$(nproc 2>/dev/null || echo 2)

say() { printf '%s\n' "$*" >&2; }

# Installs whichever of the given packages are not installed yet (as root, or through
# sudo). Nothing is asked when everything is there.
ensure_packages() {
    missing=""
    for p in "$@"; do
        if ! dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -n "$missing" ] || return 0
    say "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then
        sudo=""
    elif command -v sudo >/dev/null; then
        sudo="sudo"
    else
        say "These Debian packages are missing:$missing; install them as root."
        exit 1
    fi
    # No questions, and no service started on a machine that has no service manager.
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# configure_and_build ON|OFF [cmake --build arguments]: ON keeps the assertions (the
# test build), OFF is the program's own build.
configure_and_build() {
    asserts=$1
    shift
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_ASSERTS="$asserts" >/dev/null
    cmake --build "$BUILD" -j "$JOBS" "$@"
}

# Starts a private Firebird server on loopback in $BUILD/fbserver (own configuration,
# security database, SYSDBA password and lock folder, first free port from 3051 on),
# stopped when the calling script exits, and exports what the server tests and
# benchmarks find it by: MORVANE_FB_SERVER, MORVANE_FB_USER, MORVANE_FB_PASSWORD,
# MORVANE_FB_DATADIR, MORVANE_FB_STOP and MORVANE_FB_START.
start_test_server() {
    FBDIR="$BUILD/fbserver"
    FBSERVER="$ROOT/scripts/fbserver.sh"
    trap '"$FBSERVER" stop "$FBDIR" || true' EXIT
    trap 'exit 130' INT TERM
    port=$("$FBSERVER" freeport 3051)
    password="t$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
    "$FBSERVER" init "$FBDIR" "$port" "$password"
    "$FBSERVER" start "$FBDIR"
    say "Firebird test server on 127.0.0.1/$port"
    export MORVANE_FB_SERVER="127.0.0.1/$port"
    export MORVANE_FB_USER=SYSDBA
    export MORVANE_FB_PASSWORD="$password"
    export MORVANE_FB_DATADIR="$FBDIR/data"
    export MORVANE_FB_STOP="'$FBSERVER' stop '$FBDIR'"
    export MORVANE_FB_START="'$FBSERVER' start '$FBDIR'"
}
