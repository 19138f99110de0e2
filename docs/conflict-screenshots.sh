#!/bin/sh
# Takes docs/conflict.png and docs/pending.png: two copies of the program's work on
# one database, seen as a clerk sees them. A private Firebird server on loopback holds
# the sample categories; another user changes the first category while the window has
# it; the clerk then changes its name and saves. The first picture is the conflict
# dialog, the second the window after "decide later": the category marked as not saved.
#
#   docs/conflict-screenshots.sh [build folder, default: build]
#
# Needs xvfb, xdotool, imagemagick, x11-utils and the Firebird server (as for the tests).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-"$ROOT/build"}
WORK=$(mktemp -d)
FB="$ROOT/scripts/fbserver.sh"
XPID= APID=
cleanup() {
    [ -n "$APID" ] && kill "$APID" 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    "$FB" stop "$WORK/fb" >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

port=$("$FB" freeport 3071)
ISC_PASSWORD="s$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
export ISC_PASSWORD
"$FB" init "$WORK/fb" "$port" "$ISC_PASSWORD" >/dev/null
"$FB" start "$WORK/fb" >/dev/null
DB="127.0.0.1/$port:$WORK/fb/data/quenza.fdb"
"$BUILD/tools/ntaxdb" --database "$DB" --samples --config "$WORK/connections.ini"

DISPLAY_NO=:96
Xvfb "$DISPLAY_NO" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XPID=$!
sleep 2
export DISPLAY=$DISPLAY_NO
LC_ALL=zh_TW.UTF-8 QT_QPA_PLATFORM=xcb MORVANE_CONNECTIONS="$WORK/connections.ini" \
    "$BUILD/app/morvane" >"$WORK/morvane.log" 2>&1 &
APID=$!

window() { # the geometry of the window with this title
    xwininfo -root -tree 2>/dev/null |
        sed -n "s/.*\"$1\".* \([0-9]*x[0-9]*+[0-9]*+[0-9]*\)  .*/\1/p" | head -n 1
}
geometry=
for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 1
    geometry=$(window "稅籍類別設定")
    [ -n "$geometry" ] && break
done
[ -n "$geometry" ] || { cat "$WORK/morvane.log"; echo "the window did not appear" >&2; exit 1; }
X=$(echo "$geometry" | sed 's/.*+\([0-9]*\)+[0-9]*$/\1/')
Y=$(echo "$geometry" | sed 's/.*+\([0-9]*\)$/\1/')
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 0.5; }

# Another user changes the first category's name and wholesale rate.
ISQL=$(command -v isql-fb || command -v isql)
printf "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '他的名稱', PER_A = '09' WHERE TAX_ITEM_NO = (SELECT MIN(TAX_ITEM_NO) FROM NTAX_ITEM);\nCOMMIT;\n" |
    "$ISQL" -q -ch UTF8 -user SYSDBA -password "$ISC_PASSWORD" "$DB" >/dev/null

click 117 25            # 修改
click 447 99            # the name
xdotool key ctrl+a
xdotool type --delay 250 "我的名稱"
click 162 25            # 儲存
sleep 2
dialog=$(window "其他使用者已修改此類別")
[ -n "$dialog" ] || { cat "$WORK/morvane.log"; echo "no conflict dialog" >&2; exit 1; }
import -window root "$WORK/root.png"
convert "$WORK/root.png" -crop "$dialog" +repage "$ROOT/docs/conflict.png"
xdotool key Escape      # decide later
sleep 1
click 343 25            # 次筆: the arrow moves on, the mark stays
sleep 1
import -window root "$WORK/root.png"
convert "$WORK/root.png" -crop "$geometry" +repage "$ROOT/docs/pending.png"
echo "docs/conflict.png: $dialog; docs/pending.png: $geometry"
