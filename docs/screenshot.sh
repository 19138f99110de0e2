#!/bin/sh
# Takes docs/screenshot.png: the program on a private X server (Xvfb) with the real
# fonts, on a fresh database holding the sample categories.
#
#   docs/screenshot.sh [build folder, default: build]
#
# Needs xvfb, imagemagick and x11-utils (xwininfo), and a build with the targets
# morvane and ntaxdb.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-"$ROOT/build"}
WORK=$(mktemp -d)
XPID= APID=
cleanup() {
    [ -n "$APID" ] && kill "$APID" 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

"$BUILD/tools/ntaxdb" --database "$WORK/quenza.fdb" --samples --config "$WORK/connections.ini"

DISPLAY_NO=:97
Xvfb "$DISPLAY_NO" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XPID=$!
sleep 2

DISPLAY=$DISPLAY_NO QT_QPA_PLATFORM=xcb MORVANE_CONNECTIONS="$WORK/connections.ini" \
    "$BUILD/app/morvane" >"$WORK/morvane.log" 2>&1 &
APID=$!

# The window is the one titled with the program's caption; wait for it to be mapped.
geometry=
for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 1
    geometry=$(DISPLAY=$DISPLAY_NO xwininfo -root -tree 2>/dev/null |
        sed -n 's/.*"稅籍類別設定".* \([0-9]*x[0-9]*+[0-9]*+[0-9]*\)  .*/\1/p' | head -n 1)
    [ -n "$geometry" ] && break
done
[ -n "$geometry" ] || { cat "$WORK/morvane.log"; echo "the window did not appear" >&2; exit 1; }
sleep 1
DISPLAY=$DISPLAY_NO import -window root "$WORK/root.png"
convert "$WORK/root.png" -crop "$geometry" +repage "$ROOT/docs/screenshot.png"
echo "docs/screenshot.png: $geometry"
