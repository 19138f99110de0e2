#!/bin/sh
# A private Firebird 3 server on the loopback interface, for the tests that need a real
# server (several users at once, a server going away). Everything it has lives in one
# folder: its configuration, its own security database with its own SYSDBA password,
# its lock files and the databases the tests create. It never touches a system-wide
# Firebird installation or service.
#
#   fbserver.sh init  DIR PORT PASSWORD   create the folder (wiping an old one)
#   fbserver.sh start DIR                 start the server, wait until it listens
#   fbserver.sh stop  DIR                 stop it (and wait until it has gone)
#   fbserver.sh status DIR                exit 0 when it runs
#   fbserver.sh freeport [FIRST]          print a TCP port nobody listens on
#
# The server requires an encrypted wire (WireCrypt = Required); FB_WIRECRYPT=Disabled
# at init makes one that does not offer it, as an old server would not.
set -eu

FB_LIB=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/firebird/3.0
SERVER=/usr/sbin/firebird
ISQL=$(command -v isql-fb || command -v isql)

die() { echo "fbserver: $*" >&2; exit 1; }

port_of() { cat "$1/port"; }

# Whether something listens on a TCP port (the kernel's socket tables; state 0A).
port_taken() {
    port_hex=$(printf '%04X' "$1")
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v p=":$port_hex" '
        $4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }'
}

listening() { port_taken "$(port_of "$1")"; }

cmd_freeport() {
    port=${1:-3051}
    while port_taken "$port"; do
        port=$((port + 1))
        [ "$port" -lt 65535 ] || die "no free port"
    done
    echo "$port"
}

running() {
    [ -f "$1/server.pid" ] && kill -0 "$(cat "$1/server.pid")" 2>/dev/null
}

cmd_init() {
    dir=$1 port=$2 password=$3
    [ -x "$SERVER" ] || die "$SERVER is missing (apt-get install firebird3.0-server)"
    [ -d "$FB_LIB" ] || die "$FB_LIB is missing (apt-get install firebird3.0-server-core)"
    if [ -d "$dir" ]; then
        if running "$dir"; then cmd_stop "$dir"; fi
        rm -rf "$dir"
    fi
    mkdir -p "$dir/lock" "$dir/data" "$dir/intl"
    dir=$(cd "$dir" && pwd)
    echo "$port" > "$dir/port"
    cat > "$dir/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
AuthServer = Srp
UserManager = Srp
ServerMode = Super
WireCrypt = ${FB_WIRECRYPT:-Required}
EOF
    echo "security.db = $dir/security3.fdb" > "$dir/databases.conf"
    ln -s "$FB_LIB/plugins.conf" "$dir/plugins.conf"
    ln -s "$FB_LIB/firebird.msg" "$dir/firebird.msg"
    # The engine resolves its character set module under its root folder and refuses a
    # symbolic link that leads elsewhere, so this one is a copy.
    cp "$FB_LIB/intl/libfbintl.so" "$dir/intl/"
    ln -s "$FB_LIB/intl/fbintl.conf" "$dir/intl/fbintl.conf"

    # The security database, made the way the Debian package makes the system one,
    # then SYSDBA's password set through the embedded engine.
    export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
    echo "CREATE DATABASE '$dir/security3.fdb';" | "$ISQL" -q >/dev/null
    "$ISQL" -q -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$dir/security3.fdb" >/dev/null
    quoted=$(printf '%s' "$password" | sed "s/'/''/g")
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$quoted" \
        | "$ISQL" -q -user SYSDBA "$dir/security3.fdb" >/dev/null
}

cmd_start() {
    dir=$(cd "$1" && pwd)
    [ -f "$dir/firebird.conf" ] || die "$dir is not initialised (fbserver.sh init)"
    if running "$dir"; then return 0; fi
    (
        export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
        cd "$dir"
        # setsid: a signal sent to the test's process group must not reach the server
        setsid "$SERVER" >>"$dir/server.log" 2>&1 &
        echo $! > "$dir/server.pid"
    )
    i=0
    while ! listening "$dir"; do
        i=$((i + 1))
        if [ $i -gt 200 ] || ! running "$dir"; then
            cat "$dir/server.log" >&2 || true
            die "the server did not start listening on port $(port_of "$dir")"
        fi
        sleep 0.1
    done
}

cmd_stop() {
    dir=$1
    [ -f "$dir/server.pid" ] || return 0
    pid=$(cat "$dir/server.pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        i=0
        while kill -0 "$pid" 2>/dev/null; do
            i=$((i + 1))
            if [ $i -eq 100 ]; then kill -KILL "$pid" 2>/dev/null || true; fi
            if [ $i -gt 150 ]; then die "server $pid does not stop"; fi
            sleep 0.1
        done
    fi
    rm -f "$dir/server.pid"
}

case "${1:-}" in
    init) [ $# -eq 4 ] || die "usage: fbserver.sh init DIR PORT PASSWORD"; cmd_init "$2" "$3" "$4" ;;
    start) [ $# -eq 2 ] || die "usage: fbserver.sh start DIR"; cmd_start "$2" ;;
    stop) [ $# -eq 2 ] || die "usage: fbserver.sh stop DIR"; cmd_stop "$2" ;;
    status) [ $# -eq 2 ] || die "usage: fbserver.sh status DIR"; running "$2" ;;
    freeport) cmd_freeport "${2:-3051}" ;;
    *) die "usage: fbserver.sh init|start|stop|status DIR ... | freeport [FIRST]" ;;
esac
